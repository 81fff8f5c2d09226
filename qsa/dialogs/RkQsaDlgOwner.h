// What a service dialog asks of the central object that runs it. The central object lies in the layer above the
// dialogs, so these are defined there, with its host callback wrappers.
#pragma once

class CRkQsa;

// Whether the host shows the dialog's status line (the owner's CB_IsStatusLineShown); true without an owner.
bool RkQsaOwnerShowsStatusLine(CRkQsa* owner);
