// The process's QApplication as the window layer wants it: the fonts that
// show Japanese captions (Noto Sans CJK JP at the designer's 9 points, 12
// pixels), one style on every machine, and no quitting behind the layer's
// back (the layer ends the program when its last window closes).
#ifndef ORVAN_UI_APPLICATION_H_
#define ORVAN_UI_APPLICATION_H_

namespace orvan {

// Sets up the existing QApplication.
void ConfigureApplication();

// Makes a QApplication for the rest of the process if there is none, on
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. For tests
// of window classes; programs use RunProgram (program.h).
void EnsureApplication();

// Sets QT_QPA_PLATFORM to offscreen when it is not set, so that no display
// is needed.
void DefaultToOffscreen();

}  // namespace orvan

#endif  // ORVAN_UI_APPLICATION_H_
