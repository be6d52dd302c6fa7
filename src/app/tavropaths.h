#ifndef TAVROPATHS_H
#define TAVROPATHS_H

#include <QString>

// Every path starts at HOME, read from the environment at each call and taken as Latin-1;
// an unset HOME counts as empty. Numbers are plain decimal.

// $HOME/Applications/tavro
QString pageFolder();
// $HOME/Applications/tavro/n.tavro
QString pagePath(int n);
// $HOME/Documents/Text_Files
QString memoFolder();
// $HOME/Documents/Text_Files/tavro_n.txt
QString memoPath(int n);
// $HOME/Documents/Image_Files
QString imageFolder();
// $HOME/Documents/Image_Files/tavro.png
QString imagePath();

#endif // TAVROPATHS_H
