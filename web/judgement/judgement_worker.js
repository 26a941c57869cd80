// The judgement of combsweep's finished screen on a thread of its own (the
// page's sweep.js starts it once the last row is drawn), so that the page's
// thread, which shows how the program ends, is not held up by it: Escape
// pressed as the sweep finishes is answered at once. The screen in, the
// judgement's answer (or its failure) out.
'use strict';

// Started from memory (sweep.js), it is told the page's folder, where its files are.
const folder = self.combsweep_folder || '';
importScripts(folder + 'judgement.js');
const judgement = combsweep_judgement({locateFile: (file) => folder + file});

onmessage = async (event) => {
  try {
    postMessage({answer: await combsweep_judge_screen(judgement, event.data)});
  } catch (error) {
    postMessage({error: error.message});
  }
};
