#ifndef TAVROPATHS_H
#define TAVROPATHS_H

#include <QString>

#include <QByteArray>

// The user's home folder: the folder set by setHomeOverride(), else HOME, else (HOME unset
// or empty) the home that the user database gives this user; empty when there is none.
// Its name keeps the bytes the system gave (see folderFromBytes()).
QString homeFolder();

// Makes homeFolder() return folder (the bytes of its name, as given on a command line) in
// place of HOME from now on; an empty folder goes back to HOME.
void setHomeOverride(const QByteArray &folder);

// A name for the folder whose name is the bytes name, that leads to that folder when given
// to any file function: the decoded name when it encodes back to the same bytes (every
// UTF-8 name), else, for a name that is not UTF-8 ("j\xfcrgen" in Latin-1), a path that
// names the folder held open (/proc/self/fd/N), as the decoded name would lead to another
// folder ("j\uFFFDrgen"). An existing folder keeps that path for the program's lifetime.
QString folderFromBytes(const QByteArray &name);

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
