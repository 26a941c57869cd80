// Appended to judgement.js, outside its module: the judgement of a finished
// screen with the module `judgement` (a promise of it, as combsweep_judgement()
// gives), the one way both the page and the judgement's own worker call it.
// `screen` is {pixels: Uint32Array, width, height, ticks: Int32Array (the
// ticks given as each row was drawn, -1 for a row not drawn), held_row (-1 for
// no hold-up), held_ms, held_ticks, ticks_before}; the answer is judge_screen's
// JSON (web/judgement/page_judgement.cpp).
async function combsweep_judge_screen(judgement, screen) {
  const module = await judgement;
  const at = module._malloc(screen.pixels.length * 4 || 4);
  const ticks = module._malloc(screen.ticks.length * 4 || 4);
  try {
    module.HEAPU32.set(screen.pixels, at >> 2);
    module.HEAP32.set(screen.ticks, ticks >> 2);
    return module.UTF8ToString(module._judge_screen(at, screen.width, screen.height, ticks, screen.held_row,
                                                    screen.held_ms, screen.held_ticks, screen.ticks_before));
  } finally {
    module._free(ticks);
    module._free(at);
  }
}
