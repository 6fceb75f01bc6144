#pragma once

// The walk as a filter sees it: how deep the current item lies (1 for an
// entry directly inside the root) and a way to keep the walk out of it.
class DirectoryEnumerator
{
public:
    int level() const { return m_level; }
    void skipDescendants() { m_skip = true; }

    // Used by the walks.
    void begin(int level)
    {
        m_level = level;
        m_skip = false;
    }
    bool skipped() const { return m_skip; }

private:
    int m_level = 0;
    bool m_skip = false;
};
