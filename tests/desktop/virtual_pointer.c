/* A pointer for a headless wlroots compositor, which has no input device of its own: it
 * creates a virtual pointer and moves and clicks it as told on standard input, one command a
 * line, answering "ok" once the compositor has handled it:
 *
 *   virtual_pointer WIDTH HEIGHT     (the size of the output layout, for absolute moves)
 *   move X Y | press BUTTON | release BUTTON | click BUTTON   (BUTTON: 1 left, 2 middle, 3 right)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

/* Both are filled in by global() during main's first roundtrip and stay null if the compositor
   does not offer them. Only the manager is required: the protocol takes a null seat, as the seat
   is just a suggestion. */
static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    /* The first seat offered is kept and later ones are passed over. */
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* Milliseconds for the event timestamps, e.g. 12 s and 345678901 ns give 12345. The protocol's
   field has 32 bits, so the value wraps after about 49 days. */
static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

/* The codes do not follow the command's numbering: 2 (middle) is 0x112 and 3 (right) is 0x111. Any
   other number counts as left. */
static uint32_t button_code(int button) {
    /* BTN_LEFT, BTN_MIDDLE, BTN_RIGHT of linux/input-event-codes.h */
    return button == 3 ? 0x111 : button == 2 ? 0x112 : 0x110;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* The globals are announced before this returns, so the manager can be checked right after. */
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    /* Requests are only queued until flushed; this sends the creation and waits, so "ready" means
       the compositor has handled it. */
    wl_display_roundtrip(display);
    printf("ready\n");
    /* Stdout to a pipe is block buffered: unflushed, the answer would stay here while the other
       side waits for it. */
    fflush(stdout);
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        int x, y, button;
        if (sscanf(line, "move %d %d", &x, &y) == 2) {
            /* The position goes out as a fraction of the given extent: with 800 600, "move 400
               300" is the middle of the layout. */
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y,
                                                    width, height);
        } else if (sscanf(line, "press %d", &button) == 1) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button_code(button),
                                           WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (sscanf(line, "release %d", &button) == 1) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button_code(button),
                                           WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (sscanf(line, "click %d", &button) == 1) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button_code(button),
                                           WL_POINTER_BUTTON_STATE_PRESSED);
            /* Closes the press as an event group of its own; the shared frame below closes the
               release. */
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button_code(button),
                                           WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            /* Nothing was queued, so the frame and roundtrip are skipped, but the line still gets
               its one answer. */
            printf("unknown\n");
            fflush(stdout);
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_pointer: the compositor went\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    /* Disconnecting does not flush, so this delivers the destroy request first. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
