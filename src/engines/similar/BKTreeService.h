#pragma once

#include "engines/similar/HashTerm.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A set of names that remembers the order in which they were added, so a
// query's answer (and the groups made from it) come out the same every run.
class NameSet
{
public:
    bool insert(const QString &name);
    bool contains(const QString &name) const { return m_seen.contains(name); }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    const QStringList &values() const { return m_list; }
    QSet<QString> toSet() const { return m_seen; }

private:
    QStringList m_list;
    QSet<QString> m_seen;
};

// A Burkhard-Keller tree of hashes under the Hamming distance, one per scan.
//  - Entries with an identical term share one node (later names go into
//    `sameName`);
//  - a query returns names only, and claims every node whose names it
//    returns (`hasChoose`), so each node's names come back from at most one
//    query over the tree's life: the groups made from the queries are disjoint.
// No lock: every call on one tree must come from one thread at a time, and
// all insertions before the first query.
class BKTreeService
{
public:
    // Whether a name the query reached joins its answer; a name turned down
    // stays unclaimed for later queries.
    using Accept = std::function<bool(const QString &name)>;

    class Node
    {
    public:
        Node(HashTerm term, QString name) : value(std::move(term)), name(std::move(name)) {}
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;

        // A term at distance 0 adds its name to `sameName` (unless it is this
        // node's name, or it is listed already); any other
        // term goes under the child keyed by its distance, or becomes that child.
        void add(const HashTerm &term, const QString &name);
        // Depth first, the node before its children: an unclaimed node within
        // `threshold` gives its name and `sameName` and becomes claimed; only
        // child keys from max(d - threshold, 1) to d + threshold are searched.
        // `name` takes part in no comparison. With `accept`, only the names it
        // accepts are given and claimed, one by one; the node counts as
        // claimed once all its names are.
        void query(const HashTerm &term, const QString &name, qint64 threshold, NameSet &results,
                   const Accept &accept = {});

        HashTerm value;
        QString name;
        QStringList sameName;
        std::map<qint64, std::unique_ptr<Node>> children; // key: distance to this node's value, 1 or more
        bool hasChoose = false;
        // Per name (this node's name, then `sameName`) once a query has
        // claimed some of them but not all; empty otherwise.
        std::vector<bool> chosenNames;
    };

    BKTreeService() = default;
    BKTreeService(const BKTreeService &) = delete;
    BKTreeService &operator=(const BKTreeService &) = delete;

    Node *root() const { return m_root.get(); }
    qint64 count() const { return m_count; }

    // The first term becomes the root; `count` is left alone.
    void put(const HashTerm &term, const QString &name);
    // Every unclaimed name within `threshold` of the term; empty for an empty tree.
    NameSet query(const HashTerm &term, const QString &name, qint64 threshold, const Accept &accept = {});
    // Adds to `count`: for a node without children its number of same-term
    // names; otherwise, for each child, the child's same-term names plus one,
    // then the child's own count.
    void nodeCount(const Node &node);

    // Distance between a node's value (pic1) and a term (pic2).
    static int calculateHamming(const HashTerm &pic1, const HashTerm &pic2) { return HashTerm::distance(pic1, pic2); }
    // A tree holding every entry, put in the map's iteration order.
    static std::unique_ptr<BKTreeService> mkBKTree(const QHash<QString, HashTerm> &elems);

private:
    std::unique_ptr<Node> m_root;
    qint64 m_count = 0;
};
