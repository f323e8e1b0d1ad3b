// The screen's count of work running in the background: while it is above
// zero the mouse pointer over the program's windows is the busy pointer
// (an application-wide override cursor), changed at once.
//
// GUI thread only.
#pragma once

void RaiseBackgroundWork();
// Never below zero.
void LowerBackgroundWork();
int BackgroundWorkCount();
