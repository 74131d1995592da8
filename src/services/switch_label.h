#pragma once
// The words an on/off switch shows beside its tint, so its state reads at a
// glance: the Text on `label` (if it has one) becomes the translation of
// SWITCH_ON or SWITCH_OFF in the player's language (the key itself when the
// services have no language tables). Used by the settings panel's switches and
// the consent dialog's toggles.
namespace engine {
class SceneObject;
}

// Text keys (data/I18nBase).
inline constexpr const char* SWITCH_ON = "ON";
inline constexpr const char* SWITCH_OFF = "OFF";

void WriteSwitchState(engine::SceneObject& label, bool on);
