// Another program that holds a global hot key, for the end-to-end test: grabs Ctrl+Shift+{letter}
// on the root window (with and without CapsLock and NumLock), says "holding", and keeps it until
// it is killed. Usage: x11_key_holder t
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2 || argv[1][0] < 'a' || argv[1][0] > 'z') {
        std::fprintf(stderr, "usage: %s LETTER\n", argv[0]);
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, xcb_keysym_t(argv[1][0]));
    if (!codes) return 1;
    const uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    for (uint16_t extra :
         {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_grab_key_checked(c, 0, root, mods | extra, codes[0], XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::fprintf(stderr, "x11_key_holder: grab refused (X error %d)\n", error->error_code);
            return 1;
        }
    }
    std::free(codes);
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event) return 0;
        std::free(event);
    }
}
