/* Drives /dev/radio0 through the operations listed in a file, one a line: "tune HZ", "mute",
 * "unmute", "volume N" (the kernel driver's own scale; words after N are ignored) or "mono",
 * each perhaps after "setup " (tests/guest/isa_operations.txt). Built static for the 32-bit
 * guest of scripts/test-isa-guest, where the kernel's ISA radio driver answers. Before each
 * operation it writes the operation's number (from 1) to a marker port, and 0 after the last,
 * so that the port trace the emulator records can be cut into operations.
 *
 * Usage: isa_radio_ops OPERATIONS_FILE MARKER_PORT */
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int radio = -1;
static unsigned short marker;

static void fail(const char *what, const char *line) {
    fprintf(stderr, "isa_radio_ops: %s (%s): %s\n", what, line, strerror(errno));
    exit(1);
}

static void setControl(unsigned id, int value, const char *line) {
    struct v4l2_control control = {.id = id, .value = value};
    if (ioctl(radio, VIDIOC_S_CTRL, &control) < 0) fail("VIDIOC_S_CTRL", line);
}

static void showControl(unsigned id) {
    struct v4l2_queryctrl query = {.id = id};
    if (ioctl(radio, VIDIOC_QUERYCTRL, &query) == 0)
        printf("control %s %d..%d default %d\n", (const char *)query.name, query.minimum,
               query.maximum, query.default_value);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: isa_radio_ops OPERATIONS_FILE MARKER_PORT\n");
        return 2;
    }
    FILE *operations = fopen(argv[1], "r");
    if (!operations) fail("cannot open", argv[1]);
    marker = (unsigned short)strtoul(argv[2], NULL, 0);
    if (ioperm(marker, 1, 1) < 0) fail("ioperm", argv[2]);
    radio = open("/dev/radio0", O_RDWR);
    if (radio < 0) fail("cannot open", "/dev/radio0");
    struct v4l2_capability caps;
    if (ioctl(radio, VIDIOC_QUERYCAP, &caps) == 0) printf("driver %s\n", (const char *)caps.driver);
    showControl(V4L2_CID_AUDIO_MUTE);
    showControl(V4L2_CID_AUDIO_VOLUME);

    char line[128];
    unsigned number = 0;
    while (fgets(line, sizeof line, operations)) {
        line[strcspn(line, "\n")] = 0;
        if (!line[0] || line[0] == '#') continue;
        outb((unsigned char)++number, marker);
        const char *op = strncmp(line, "setup ", 6) == 0 ? line + 6 : line;
        unsigned long value = 0;
        if (sscanf(op, "tune %lu", &value) == 1) {
            /* The driver counts in 62.5 Hz (V4L2_TUNER_CAP_LOW). */
            struct v4l2_frequency f = {.tuner = 0, .type = V4L2_TUNER_RADIO,
                                       .frequency = (unsigned)(value / 125 * 2)};
            if (ioctl(radio, VIDIOC_S_FREQUENCY, &f) < 0) fail("VIDIOC_S_FREQUENCY", line);
        } else if (strcmp(op, "mute") == 0) {
            setControl(V4L2_CID_AUDIO_MUTE, 1, line);
        } else if (strcmp(op, "unmute") == 0) {
            setControl(V4L2_CID_AUDIO_MUTE, 0, line);
        } else if (sscanf(op, "volume %lu", &value) == 1) {
            setControl(V4L2_CID_AUDIO_VOLUME, (int)value, line);
        } else if (strcmp(op, "mono") == 0) {
            struct v4l2_tuner t = {.index = 0};
            if (ioctl(radio, VIDIOC_G_TUNER, &t) < 0) fail("VIDIOC_G_TUNER", line);
            t.audmode = V4L2_TUNER_MODE_MONO;
            if (ioctl(radio, VIDIOC_S_TUNER, &t) < 0) fail("VIDIOC_S_TUNER", line);
        } else {
            errno = EINVAL;
            fail("unknown operation", line);
        }
        printf("done %u %s\n", number, line);
    }
    outb(0, marker);
    close(radio);
    return 0;
}
