#ifndef PAGEFEATURES_H
#define PAGEFEATURES_H

#include "glyphfeatures.h"
#include "inksamplepool.h"

#include <QList>

#include <vector>

class TavroChar;
class TavroDocument;

// The features of every character of one page, index for index, kept beside the page so
// that a search computes none of them. Built once when the page is loaded (on every core),
// then kept current through the edits of the page: only the characters an edit touched are
// computed again. The samples lie in blocks that copies share, so a search may go on with a
// copy while the original follows the page: a copy costs a small record a character and a
// reference count a block.
class PageFeatures
{
public:
    PageFeatures() = default;
    explicit PageFeatures(const QList<TavroChar> &characters);
    explicit PageFeatures(const TavroDocument &document);

    int count() const { return int(m_features.size()); }
    const GlyphFeatures &at(int i) const { return m_features[size_t(i)]; }
    const GlyphFeatures *data() const { return m_features.data(); }
    // The document revision these features were taken from; 0 for features built from a
    // bare list of characters.
    quint64 revision() const { return m_revision; }

    // The removed characters at index go, the inserted ones come in their place.
    void replace(int index, int removed, const QList<TavroChar> &inserted);
    // Catches up with the document: recomputes what changed since revision() when the
    // document can tell, and everything otherwise.
    void update(const TavroDocument &document);

    // Samples the blocks hold, and those of them the characters' features use: edits leave
    // the samples of what they replaced behind until the blocks are packed again.
    qsizetype heldSamples() const { return m_heldSamples; }
    qsizetype usedSamples() const { return m_usedSamples; }

private:
    void keepBlocks(InkSampleBlocks blocks);
    void packWhenSparse();

    std::vector<GlyphFeatures> m_features;
    InkSampleBlocks m_blocks;
    qsizetype m_heldSamples = 0;
    qsizetype m_usedSamples = 0;
    quint64 m_revision = 0;
};

#endif // PAGEFEATURES_H
