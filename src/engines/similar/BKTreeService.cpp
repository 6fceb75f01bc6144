/*
 * Keeps named hashes in a tree and finds the names within a given Hamming distance of a hash. A
 * child's key is its distance from its parent's value, and everything below that child has the
 * same distance from the parent, which lets a query pass over whole subtrees. Queries change the
 * tree: a name that has been given is marked as claimed and its node does not give it again, so
 * the order of queries matters and concurrent queries on one tree need a lock.
 */
#include "engines/similar/BKTreeService.h"

#include <vector>

bool NameSet::insert(const QString &name)
{
    if (m_seen.contains(name))
        return false;
    m_seen.insert(name);
    m_list.append(name);
    return true;
}

void BKTreeService::Node::add(const HashTerm &term, const QString &name)
{
    // A loop rather than recursion: one step per tree level.
    Node *node = this;
    for (;;) {
        const int d = calculateHamming(node->value, term);
        // An entry at distance 0 stays on this node, so no child has key 0 and a query can start
        // its key range at 1.
        if (d == 0) {
            // Names are compared whole: "h.png" is not stored by "h.png.jpg".
            if (node->name != name && !node->sameName.contains(name))
                node->sameName.append(name);
            return;
        }
        auto it = node->children.find(d);
        if (it == node->children.end()) {
            node->children.emplace(d, std::make_unique<Node>(term, name));
            return;
        }
        // The key is taken, so the term moves down and is measured again against that child's
        // value.
        node = it->second.get();
    }
}

namespace {

// Gives the node's unclaimed names that `accept` takes and claims them.
void claimAccepted(BKTreeService::Node &node, NameSet &results, const BKTreeService::Accept &accept)
{
    // Index 0 stands for the node's own name and index i for sameName[i - 1]. An empty chosenNames
    // means that no single name is claimed yet.
    const qsizetype count = 1 + node.sameName.size();
    bool all = true;
    for (qsizetype i = 0; i < count; ++i) {
        if (!node.chosenNames.empty() && node.chosenNames[size_t(i)])
            continue;
        const QString &name = i == 0 ? node.name : node.sameName[i - 1];
        if (!accept(name)) {
            all = false;
            continue;
        }
        if (node.chosenNames.empty())
            node.chosenNames.assign(size_t(count), false);
        node.chosenNames[size_t(i)] = true;
        results.insert(name);
    }
    // Reached with all still true only if each name was accepted now or claimed earlier; one flag
    // then replaces the list. A refused name keeps the node open for a later query.
    if (all) {
        node.hasChoose = true;
        node.chosenNames.clear();
    }
}

} // namespace

void BKTreeService::Node::query(const HashTerm &term, const QString &, qint64 threshold, NameSet &results,
                                const Accept &accept)
{
    std::vector<Node *> pending{this};
    std::vector<Node *> visit;
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        const qint64 d = calculateHamming(node->value, term);
        // A node that is used up gives no more names, but its children are still searched below.
        if (d <= threshold && !node->hasChoose && accept) {
            claimAccepted(*node, results, accept);
        } else if (d <= threshold && !node->hasChoose) {
            results.insert(node->name);
            for (const QString &same : node->sameName)
                results.insert(same);
            node->hasChoose = true;
        }
        // By the triangle inequality, a match can only lie under keys from d - threshold to d +
        // threshold: d 10 and threshold 3 give 7 to 13, d 2 and threshold 5 give 1 to 7. With both
        // at 0 the range is empty and the children are skipped.
        const qint64 lower = d - threshold > 1 ? d - threshold : 1;
        const qint64 upper = d + threshold;
        if (upper < lower)
            continue;
        visit.clear();
        for (auto it = node->children.lower_bound(lower); it != node->children.end() && it->first <= upper; ++it)
            visit.push_back(it->second.get());
        // Pushed in reverse so the lowest key is searched first.
        pending.insert(pending.end(), visit.rbegin(), visit.rend());
    }
}

void BKTreeService::put(const HashTerm &term, const QString &name)
{
    if (!m_root)
        m_root = std::make_unique<Node>(term, name);
    else
        m_root->add(term, name);
}

NameSet BKTreeService::query(const HashTerm &term, const QString &name, qint64 threshold, const Accept &accept)
{
    NameSet results;
    if (m_root)
        m_root->query(term, name, threshold, results, accept);
    return results;
}

void BKTreeService::nodeCount(const Node &node)
{
    if (node.children.empty()) {
        m_count += node.sameName.size();
        return;
    }
    for (const auto &[key, child] : node.children) {
        m_count += child->sameName.size();
        m_count += 1;
        nodeCount(*child);
    }
}

std::unique_ptr<BKTreeService> BKTreeService::mkBKTree(const QHash<QString, HashTerm> &elems)
{
    auto tree = std::make_unique<BKTreeService>();
    // QHash has no fixed order, so the root, the shape of the tree and the order of results can
    // differ between runs with the same elements.
    for (auto it = elems.cbegin(); it != elems.cend(); ++it)
        tree->put(it.value(), it.key());
    return tree;
}
