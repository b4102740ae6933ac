// A probe watches nothing unless it says so.
#include "sound_device/device_probe.h"

namespace sound_device {

void DeviceProbe::SamplesOut(const Voice&, std::size_t, std::size_t) {}
void DeviceProbe::CueEndPosted() {}
void DeviceProbe::Period(PeriodEvent, int, int) {}
bool DeviceProbe::StartsShortOnEveryDriver() const { return false; }

}  // namespace sound_device
