#pragma once

class UDiscoverForm;

// Hands the page's checked devices to the bulk address, bulk password and firmware dialogs.
void registerBulkDialogs(UDiscoverForm& page);
