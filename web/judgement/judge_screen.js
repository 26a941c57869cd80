// Appended to judgement.js, outside its module: the judgement of a finished
// screen with the module `judgement` (a promise of it, as combsweep_judgement()
// gives), the one way both the page and the judgement's own worker call it.
// `screen` is {pixels: Uint32Array, width, height, held_ms, held_line}; the
// answer is judge_screen's lines (web/judgement/page_judgement.cpp).
async function combsweep_judge_screen(judgement, screen) {
  const module = await judgement;
  const at = module._malloc(screen.pixels.length * 4 || 4);
  try {
    module.HEAPU32.set(screen.pixels, at >> 2);
    return module.UTF8ToString(module._judge_screen(at, screen.width, screen.height, screen.held_ms,
                                                    screen.held_line));
  } finally {
    module._free(at);
  }
}
