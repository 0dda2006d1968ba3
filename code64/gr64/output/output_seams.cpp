/*
 * Neither call reads its arguments: nothing is copied, no take-over agreed.
 */
#include "output/output_seams.h"

void JobValuesCopy(DriverContext*, DriverContext*) {}

BOOL DevmodeCopiesAgree(const Pdev*, const Pdev*) { return FALSE; }
