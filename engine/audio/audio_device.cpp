/*
 * Tries OpenAL first and falls back to the silent device with the same options, so a failed open
 * still leaves the caller a device.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/audio_openal.h"
#include "engine/audio/audio_silent.h"
#include "engine/core/log.h"

namespace engine {

const char* ToString(VoiceState state) {
  switch (state) {
    case VoiceState::Stopped: return "Stopped";
    case VoiceState::Playing: return "Playing";
    case VoiceState::Paused: return "Paused";
  }
  // Reached only by a value outside the enum.
  return "?";
}

std::unique_ptr<AudioDevice> OpenBestAudioDevice(const AudioDeviceOptions& options) {
  std::string error;
  if (auto device = OpenAlAudioDevice::Open(options, error)) {
    log::Info("audio: playing through " + device->Name());
    return device;
  }
  log::Warning("audio: no sound device (" + error + "); using the silent device");
  return std::make_unique<SilentAudioDevice>(options);
}

}  // namespace engine
