#pragma once

#include <QtGlobal>

// The walk as a filter sees it: how deep the current item lies (1 for an
// entry directly inside the root), a way to keep the walk out of it, and
// the whole size of a folder item as the walk measures it.
class DirectoryEnumerator
{
public:
    // What the walk measures the current item with.
    class Measure
    {
    public:
        virtual qint64 folderSize() = 0;

    protected:
        ~Measure() = default;
    };

    int level() const { return m_level; }
    void skipDescendants() { m_skip = true; }
    // Everything below the current folder item, measured by the walk once
    // for the filter and the item's record alike; 0 for an item that is
    // not a folder or a walk that measures nothing.
    qint64 folderSize() const { return m_measure ? m_measure->folderSize() : 0; }

    // Used by the walks.
    void begin(int level, Measure *measure = nullptr)
    {
        m_level = level;
        m_skip = false;
        m_measure = measure;
    }
    bool skipped() const { return m_skip; }

private:
    int m_level = 0;
    bool m_skip = false;
    Measure *m_measure = nullptr;
};
