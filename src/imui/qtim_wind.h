// qtim_wind: the settings window of movie recording, drawn with the button
// toolkit once a frame while it shows. It finishes a running recording
// first, so what it edits belongs to the next one. Main thread only.
#pragma once

class qtim_class;

void qtim_wind(qtim_class& q);
