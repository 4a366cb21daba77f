/* libPortscout: finds the COM number of a barcode reader's USB virtual COM port.
 *
 * Portscout(after) returns the COM number of the first present reader port whose number is
 * greater than `after`, or 0 when there is none. A tty belongs to a reader when its USB
 * product string matches the reader's name pattern; COM numbers follow Veltrim's mapping
 * (an entry COMn of $VELTRIM_PORTS_DIR, else COM1-32 /dev/ttyS*, COM33-64 /dev/ttyUSB*,
 * COM65-96 /dev/ttyACM*). $PORTSCOUT_SYSFS_ROOT replaces /sys. The call lets the caller's
 * Qt events run while it searches and gives up after about four seconds. Nothing is
 * allocated across the call. */
#ifndef PORTSCOUT_H
#define PORTSCOUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t Portscout(int32_t after);

#ifdef __cplusplus
}
#endif

#endif
