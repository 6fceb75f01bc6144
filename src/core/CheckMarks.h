#pragma once

#include <QList>

#include <optional>

// The three-state check-mark rules over any record with a mark field and a
// `children` list (scan records and first-generation tree nodes alike).
// Marks: 1 on, 0 off, -1 mixed.
namespace checkmarks {

// None -> 0; all on -> 1; all off -> 0; a mixed child, or on and off
// together -> -1.
template <auto Mark, typename Ref>
int parentState(const QList<Ref> &files)
{
    if (files.isEmpty())
        return 0;
    qint64 sum = 0;
    for (const Ref &f : files) {
        if (sum == -1 || (*f).*Mark == -1)
            sum = -1;
        else
            sum += (*f).*Mark;
    }
    if (sum == 0)
        return 0;
    return sum == files.size() ? 1 : -1;
}

template <typename Item>
bool hasUnmadeChildren(const Item &item)
{
    if constexpr (requires { item.unmadeChildren; })
        return bool(item.unmadeChildren);
    else
        return false;
}

// Sets `state` at one level of a category and recomputes the levels above;
// positions that address nothing change nothing.
template <auto Mark, typename Ref, typename CategoryMark>
void update(qint64 state, CategoryMark &categoryMark, const QList<Ref> &items, std::optional<qint64> fileIndex,
            std::optional<qint64> childrenIndex)
{
    if (!fileIndex) {
        categoryMark = CategoryMark(state);
        return;
    }
    if (*fileIndex == -1) {
        if (!childrenIndex) {
            for (const Ref &item : items)
                (*item).*Mark = state;
        } else if (*childrenIndex == -1) {
            for (const Ref &item : items) {
                for (const Ref &child : item->children)
                    (*child).*Mark = state;
                (*item).*Mark = state;
            }
        }
    } else {
        if (*fileIndex < 0 || *fileIndex >= items.size())
            return;
        const Ref &item = items.at(*fileIndex);
        if (!childrenIndex) {
            (*item).*Mark = state;
        } else if (*childrenIndex == -1) {
            for (const Ref &child : item->children)
                (*child).*Mark = state;
            if (!item->children.isEmpty())
                (*item).*Mark = parentState<Mark>(item->children);
            else if (hasUnmadeChildren(*item))
                (*item).*Mark = state; // they take the item's mark when they are made
        } else {
            if constexpr (requires { item->madeChildren(); })
                item->madeChildren();
            if (*childrenIndex < 0 || *childrenIndex >= item->children.size())
                return;
            (*item->children.at(*childrenIndex)).*Mark = state;
            (*item).*Mark = parentState<Mark>(item->children);
        }
    }
    categoryMark = CategoryMark(parentState<Mark>(items));
}

} // namespace checkmarks
