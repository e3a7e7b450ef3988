#pragma once

class UDiscoverForm;

// Tells the device list which settings dialog opens for which family.
void registerSettingsDialogs(UDiscoverForm& page);
