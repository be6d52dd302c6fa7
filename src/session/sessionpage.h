#ifndef SESSIONPAGE_H
#define SESSIONPAGE_H

#include "pageeditor.h"

#include <memory>

// What the session keeps of one page besides its file: its number (its place in the page
// set), its editor with the page's history, and the character height it is shown at.
struct SessionPage
{
    int number = 0;
    std::unique_ptr<PageEditor> editor;
    int charHeight = 16;
};

#endif // SESSIONPAGE_H
