#ifndef INKMATCH_H
#define INKMATCH_H

// One place where the query was found: count characters of page `page` (the position of
// the page in the list searched), starting at character index, with a score in [0, 1].
struct InkMatch
{
    int page = 0;
    int index = 0;
    int count = 0;
    double score = 0;
};

#endif // INKMATCH_H
