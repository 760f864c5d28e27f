#pragma once
// The camera's line: raw 8-bit bytes, no parity, one stop bit, no flow control of any kind,
// DTR held on and RTS held off.
#include "camera/serial_port.h"

class CameraSerialPort : public SerialPort {
public:
    void ConfigureLine(SerialLineSettings* settings) override;
};
