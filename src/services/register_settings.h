#pragma once
// Registers the settings panel and the small services (SettingManager,
// VibrationManager, RateManager, NoInternetManager, PushNotificationManager)
// with engine::ComponentRegistry::Instance() at execution order ORDER_SERVICES,
// with the UI components their templates use. Idempotent.
//
// Template fields:
//   SettingManager    bClose, bDataPrivacy, bSoundEffect, bSoundMusic, bVibration,
//                     bLang, bVersion (buttons), panelBts, content (objects),
//                     tVersion (text)
//   NoInternetManager canvas (object)
void RegisterSettingComponents();
