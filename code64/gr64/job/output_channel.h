// The output channel of a document: the driver's spool library, or the first output
// filter plug-in listed, which is given the list of files behind it and takes the stream
// in the spool library's place. Loaded and started at DrvStartDoc, told of every page,
// ended, closed and unloaded at DrvEndDoc. Its entries are found by name.
#pragma once

#include "entry/pdev.h"

// Loads the channel and binds its write entry to the PDEV's output stream. FALSE when
// there is no spool library and no filter, when a filter cannot be bound, or when the
// spool library has no write entry (every byte would be lost while the job looked
// printed); nothing is left loaded then.
BOOL ChannelOpen(Pdev* pdev);
// Starts the document on the channel: the filter's Open then StartDoc, or the spool
// library's start entry, whose result is the job handle. FALSE when the filter's Open
// refuses (the filter is then turned off and unloaded).
BOOL ChannelStartDocument(Pdev* pdev);
// Page start and end as the channel hears them. ChannelEndPage is FALSE when the filter
// refuses the page.
void ChannelStartPage(Pdev* pdev);
BOOL ChannelEndPage(Pdev* pdev);
// Ends and closes the document on the channel, unloads it and drops the binding.
void ChannelClose(Pdev* pdev);
