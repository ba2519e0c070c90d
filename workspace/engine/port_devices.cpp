/*
 * Turns a port number into a device path, either from the program's ini file or a default serial
 * device, and words why opening a device failed.
 */
#include "workspace/engine/port_devices.h"

#include "platform/ini.h"

#include <cerrno>
#include <cstring>

namespace mrw {

std::string portDevicePath(const std::string& programIniPath, int portNumber)
{
    const std::string mapped =
        platform::IniFile(programIniPath).readString("PORTS", "COM" + std::to_string(portNumber), "");
    // With no entry, port 1 gives /dev/ttyS0 and port 2 gives /dev/ttyS1.
    return mapped.empty() ? "/dev/ttyS" + std::to_string(portNumber - 1) : mapped;
}

std::string portOpenFailure(const std::string& device, int error)
{
    if (error == EACCES || error == EPERM)
        return std::string(std::strerror(error)) + ": the user may not open " + device +
               "; on Linux a serial port needs the group dialout";
    return std::string(std::strerror(error)) + ": " + device;
}

} // namespace mrw
