/*
 * Keeps a comment's note pointer and that note's list of shown comments in step, on destruction as
 * well.
 */
#include "model/Comment.h"

#include "model/Shape.h"

#include <vector>

namespace Spreadsheet {

Comment::~Comment() { SetNote(nullptr); }

void Comment::SetNote(Shapes::Note* note)
{
    if (note == m_note)
        return;
    if (m_note)
        std::erase(m_note->m_shownComments, this);
    m_note = note;
    if (note)
        note->m_shownComments.push_back(this);
}

} // namespace Spreadsheet
