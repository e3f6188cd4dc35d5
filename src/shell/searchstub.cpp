// TEMPORARY stand-in for the opening book until it lands; weak, so the real one wins.
__attribute__((weak)) void openBook() {}
