// musl's crti.s and crtn.s for 32-bit ARM give .init and .fini no alignment,
// and the linker may then start them at a halfword boundary after Thumb code:
// their ARM-state instructions fault there (SIGILL before main). An empty
// piece of each section asking for word alignment aligns the whole section.
// (Linked into every program of the 32-bit ARM tree; musl_target.cmake.)
__asm__(
    ".pushsection .init,\"ax\",%progbits\n"
    ".balign 4\n"
    ".popsection\n"
    ".pushsection .fini,\"ax\",%progbits\n"
    ".balign 4\n"
    ".popsection\n");
