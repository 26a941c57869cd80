// The SVG elements of the page's plots, the timeline (timeline.js) and the
// views of the skips (skips.js): an element with its attributes, and its text
// where it has one.
'use strict';

const combsweep_svg = (() => {
  const ns = 'http://www.w3.org/2000/svg';

  function element(name, attributes, text) {
    const made = document.createElementNS(ns, name);
    for (const [key, value] of Object.entries(attributes)) {
      made.setAttribute(key, String(value));
    }
    if (text !== undefined) {
      made.textContent = text;
    }
    return made;
  }
  return {element};
})();
