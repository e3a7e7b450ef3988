#pragma once

class UDiscoverForm;

// Hands the page's checked devices to the bulk address and bulk password dialogs.
void registerBulkDialogs(UDiscoverForm& page);
