/*
 * Supplies the camera's line configuration to the SerialPort base through its ConfigureLine
 * override.
 */
#include "camera/camera_serial_port.h"

void CameraSerialPort::ConfigureLine(SerialLineSettings* settings) {
    settings->binary = true;
    settings->hardwareFlow = false;
    settings->xonXoffOutput = false;
    settings->xonXoffInput = false;
    settings->dtrOn = true;
    settings->rtsOn = false;
    settings->byteSize = 8;
    settings->parity = SerialParity::kNone;
    settings->stopBits = 1;
}
