// A Device through SoapySDR: Device::make with the device arguments, receive channel 0, the
// CF32 stream at the rate nearest 2.4 MS/s. SoapySDR's log goes nowhere (never over the
// screens); its calls throw on failure, and each is caught here with its reason.
#pragma once
#include <memory>
#include <string>

#include "sdr/device.h"

namespace sdr {

std::unique_ptr<Device> make_soapy_device(const std::string& device_args);

}  // namespace sdr
