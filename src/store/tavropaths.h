#ifndef TAVROPATHS_H
#define TAVROPATHS_H

#include <QString>

// The user's home folder as the system names it: HOME decoded the way file names are
// (QFile::decodeName, so "/home/jürgen" stays one folder), or, when HOME is unset or
// empty, the home that the user database gives this user. Empty when neither exists.
QString homeFolder();

// The folders and files under a given home folder. Numbers are plain decimal.

// home/Applications/tavro
QString pageFolderIn(const QString &home);
// home/Documents/Text_Files
QString memoFolderIn(const QString &home);
// page n's file in a page folder: folder/n.tavro
QString pageFileIn(const QString &pageFolder, int n);
// page n's memo in a memo folder: folder/tavro_n.txt
QString memoFileIn(const QString &memoFolder, int n);

// The same under homeFolder(), looked up at each call.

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
