// A reset DC's new PDEV taking over the old PDEV's DEVMODE: the old job's document-level
// settings with the new page-level ones (orientation, paper, copies, scaling, image and
// colour settings).
#pragma once

#include "entry/pdev_pool.h"

#include "windows.h"
#include "winspool.h"

// When both copies are there and agree (dmColor, dmPrintQuality and the duplex switch),
// `*newCopy` becomes the old copy with the new copy's page-level fields, in a block of the
// new PDEV's pool large enough for both copies and the stored device mode (the old block
// is freed when it had to grow). TRUE when the new copy was rewritten; FALSE, with
// nothing changed, when a copy is missing, they disagree or memory runs out.
BOOL TakeOverDevmode(const DEVMODEW* oldCopy, DEVMODEW** newCopy, PdevPool* pool);
