#pragma once
// Serial port numbers as the machine database stores them (COM 1 to 256) and the
// devices they stand for: [PORTS] of MRW2013.INI maps "COM<n>" to a device path;
// a port without an entry is /dev/ttyS<n-1>.
#include <string>

namespace mrw {

std::string portDevicePath(const std::string& programIniPath, int portNumber);

// Why `device` could not be opened, from the system's error number, naming the device:
// "Permission denied: the user may not open /dev/ttyS0; on Linux a serial port needs the
// group dialout", "No such file or directory: /dev/ttyS9".
std::string portOpenFailure(const std::string& device, int error);

} // namespace mrw
