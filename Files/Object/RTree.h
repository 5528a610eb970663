#pragma once
// A two-dimensional R-tree over axis-aligned rectangles (Guttman's insertion
// with the quadratic split, reinsertion of under-full nodes on removal).
// Nodes come from a pool of fixed-size blocks taken from the memory manager;
// freed nodes are reused first and blocks are released only with the tree.
//
// Overlap is inclusive: rectangles that only touch overlap. While a search
// runs the tree is marked as being searched, so that callers can refuse to
// change it from inside a search callback.
#include <cstdint>
#include <new>
#include <vector>

#include "Platform/MemoryManager.h"

template <class DATATYPE, class ELEMTYPE, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree {
    static_assert(TMAXNODES > TMINNODES && TMINNODES > 0, "node capacities");

public:
    struct Rect {
        ELEMTYPE minX;
        ELEMTYPE minY;
        ELEMTYPE maxX;
        ELEMTYPE maxY;
    };
    // Returns false to stop the search.
    using Callback = bool (*)(DATATYPE data, void* user);

    explicit RTree(int32_t blockSize = 1024) : m_blockSize(blockSize > 0 ? blockSize : 1)
    {
        m_root = AllocNode();
        m_root->level = 0;
    }
    ~RTree()
    {
        for (void* block : m_blocks) MemoryManager_Free(block);
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const Rect& rect, const DATATYPE& data)
    {
        Branch branch;
        branch.rect = rect;
        branch.child = nullptr;
        branch.data = data;
        InsertRect(branch, 0);
    }

    // True when the data was not found under the rectangle (nothing changed),
    // false when it was removed.
    bool Remove(const Rect& rect, const DATATYPE& data)
    {
        std::vector<Node*> reinsert;
        if (RemoveRec(rect, data, m_root, reinsert)) return true;
        // Branches of under-full nodes go back in at their own level; the
        // most recently dropped node first.
        for (size_t n = reinsert.size(); n-- > 0;) {
            Node* node = reinsert[n];
            for (int32_t i = 0; i < node->count; ++i) InsertRect(node->branch[i], node->level);
            FreeNode(node);
        }
        if (m_root->count == 1 && m_root->level > 0) {
            Node* child = m_root->branch[0].child;
            FreeNode(m_root);
            m_root = child;
        }
        return false;
    }

    // Calls the callback for every leaf overlapping the query, in tree order.
    // The count includes the leaf whose callback stopped the search.
    int32_t Search(const ELEMTYPE min[2], const ELEMTYPE max[2], Callback callback, void* user)
    {
        Rect query{min[0], min[1], max[0], max[1]};
        int32_t found = 0;
        bool wasSearching = m_searching;
        m_searching = true;
        SearchRec(m_root, query, found, callback, user);
        m_searching = wasSearching;
        return found;
    }

    // A search by any shape: descends into the branches whose rectangles
    // `touches(rect)` accepts and calls `visit(data, rect)` for each accepted
    // leaf, in tree order; a false answer of `visit` ends the search with
    // false.
    template <class Touches, class Visit>
    bool SearchWhere(Touches&& touches, Visit&& visit)
    {
        bool wasSearching = m_searching;
        m_searching = true;
        const bool completed = SearchWhereRec(m_root, touches, visit);
        m_searching = wasSearching;
        return completed;
    }

    bool IsSearching() const { return m_searching; }

    // The cover of the whole tree; false when the tree is empty.
    bool RootCover(Rect& out) const
    {
        if (m_root->count == 0) return false;
        out = Cover(m_root);
        return true;
    }

    // ---- Inspection, for tests and statistics.
    int32_t Height() const { return m_root->level + 1; }
    int32_t Count() const { return CountRec(m_root); }
    // Checks the structure: every non-root node holds TMINNODES..TMAXNODES
    // branches, levels descend by one, and every branch rectangle covers its
    // child exactly. False on the first violation.
    bool Validate() const { return ValidateRec(m_root, true); }

    static bool Overlaps(const Rect& a, const Rect& b)
    {
        return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
    }

private:
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;
        DATATYPE data;
    };
    struct Node {
        int32_t count;
        int32_t level;
        Branch branch[TMAXNODES];
    };

    // ---- Node pool.

    Node* AllocNode()
    {
        Node* node;
        if (m_free != nullptr) {
            node = m_free;
            m_free = m_free->branch[0].child;
        } else {
            if (m_usedInBlock == m_blockSize || m_blocks.empty()) {
                void* block = MemoryManager_Allocate(uint64_t(sizeof(Node)) * uint64_t(m_blockSize), __FILE__,
                                                     __LINE__, true);
                m_blocks.push_back(block);
                m_usedInBlock = 0;
            }
            node = static_cast<Node*>(m_blocks.back()) + m_usedInBlock;
            ++m_usedInBlock;
        }
        node = new (node) Node();
        node->count = 0;
        node->level = -1;
        return node;
    }
    void FreeNode(Node* node)
    {
        node->count = 0;
        node->branch[0].child = m_free;
        m_free = node;
    }

    // ---- Rectangles.

    static ELEMTYPEREAL Area(const Rect& r)
    {
        return ELEMTYPEREAL(r.maxX - r.minX) * ELEMTYPEREAL(r.maxY - r.minY);
    }
    static Rect Combine(const Rect& a, const Rect& b)
    {
        return Rect{a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                    a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    static Rect Cover(const Node* node)
    {
        Rect r = node->branch[0].rect;
        for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
        return r;
    }

    // ---- Insertion.

    // Adds the branch to a node at the given level; a root split raises the
    // tree by one level.
    void InsertRect(const Branch& branch, int32_t level)
    {
        Node* split = nullptr;
        if (InsertRec(branch, m_root, &split, level)) {
            Node* root = AllocNode();
            root->level = m_root->level + 1;
            Branch b;
            b.rect = Cover(m_root);
            b.child = m_root;
            b.data = DATATYPE();
            root->branch[root->count++] = b;
            b.rect = Cover(split);
            b.child = split;
            root->branch[root->count++] = b;
            m_root = root;
        }
    }

    // True when the node split; *split is then the new sibling.
    bool InsertRec(const Branch& branch, Node* node, Node** split, int32_t level)
    {
        if (node->level > level) {
            int32_t i = PickBranch(branch.rect, node);
            Node* other = nullptr;
            if (!InsertRec(branch, node->branch[i].child, &other, level)) {
                node->branch[i].rect = Combine(branch.rect, node->branch[i].rect);
                return false;
            }
            node->branch[i].rect = Cover(node->branch[i].child);
            Branch b;
            b.rect = Cover(other);
            b.child = other;
            b.data = DATATYPE();
            return AddBranch(b, node, split);
        }
        return AddBranch(branch, node, split);
    }

    // Least enlargement, then smaller area, then the first.
    static int32_t PickBranch(const Rect& rect, const Node* node)
    {
        int32_t best = 0;
        ELEMTYPEREAL bestGrowth = 0;
        ELEMTYPEREAL bestArea = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            ELEMTYPEREAL area = Area(node->branch[i].rect);
            ELEMTYPEREAL growth = Area(Combine(rect, node->branch[i].rect)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
                best = i;
                bestGrowth = growth;
                bestArea = area;
            }
        }
        return best;
    }

    bool AddBranch(const Branch& branch, Node* node, Node** split)
    {
        if (node->count < TMAXNODES) {
            node->branch[node->count++] = branch;
            return false;
        }
        SplitNode(node, branch, split);
        return true;
    }

    // The quadratic split of a full node plus one branch.
    void SplitNode(Node* node, const Branch& extra, Node** split)
    {
        constexpr int32_t total = TMAXNODES + 1;
        constexpr int32_t limit = total - TMINNODES;
        Branch buffer[total];
        for (int32_t i = 0; i < TMAXNODES; ++i) buffer[i] = node->branch[i];
        buffer[TMAXNODES] = extra;
        int32_t level = node->level;

        int32_t group[total];
        for (int32_t i = 0; i < total; ++i) group[i] = -1;
        int32_t count[2] = {0, 0};
        Rect cover[2];
        ELEMTYPEREAL area[2] = {0, 0};
        auto classify = [&](int32_t i, int32_t g) {
            group[i] = g;
            cover[g] = count[g] == 0 ? buffer[i].rect : Combine(buffer[i].rect, cover[g]);
            area[g] = Area(cover[g]);
            ++count[g];
        };

        // Seeds: the pair wasting the most area together.
        int32_t seed0 = 0;
        int32_t seed1 = 1;
        bool first = true;
        ELEMTYPEREAL worst = 0;
        for (int32_t i = 0; i < total - 1; ++i)
            for (int32_t j = i + 1; j < total; ++j) {
                ELEMTYPEREAL waste =
                    Area(Combine(buffer[i].rect, buffer[j].rect)) - Area(buffer[i].rect) - Area(buffer[j].rect);
                if (first || waste > worst) {
                    first = false;
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        classify(seed0, 0);
        classify(seed1, 1);

        while (count[0] + count[1] < total && count[0] < limit && count[1] < limit) {
            int32_t chosen = -1;
            int32_t chosenGroup = 0;
            ELEMTYPEREAL biggest = 0;
            for (int32_t i = 0; i < total; ++i) {
                if (group[i] != -1) continue;
                ELEMTYPEREAL growth0 = Area(Combine(buffer[i].rect, cover[0])) - area[0];
                ELEMTYPEREAL growth1 = Area(Combine(buffer[i].rect, cover[1])) - area[1];
                ELEMTYPEREAL d = growth1 - growth0;
                int32_t g = d >= 0 ? 0 : 1;
                ELEMTYPEREAL magnitude = d >= 0 ? d : -d;
                if (chosen < 0 || magnitude > biggest || (magnitude == biggest && count[g] < count[chosenGroup])) {
                    chosen = i;
                    chosenGroup = g;
                    biggest = magnitude;
                }
            }
            classify(chosen, chosenGroup);
        }
        if (count[0] + count[1] < total) {
            int32_t rest = count[0] < limit ? 0 : 1;
            for (int32_t i = 0; i < total; ++i)
                if (group[i] == -1) classify(i, rest);
        }

        Node* sibling = AllocNode();
        sibling->level = level;
        node->count = 0;
        for (int32_t i = 0; i < total; ++i) {
            Node* target = group[i] == 0 ? node : sibling;
            target->branch[target->count++] = buffer[i];
        }
        *split = sibling;
    }

    // ---- Removal.

    static void DisconnectBranch(Node* node, int32_t index)
    {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    // True when not found.
    bool RemoveRec(const Rect& rect, const DATATYPE& data, Node* node, std::vector<Node*>& reinsert)
    {
        if (node->level > 0) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (!Overlaps(rect, node->branch[i].rect)) continue;
                Node* child = node->branch[i].child;
                if (RemoveRec(rect, data, child, reinsert)) continue;
                if (child->count >= TMINNODES) {
                    node->branch[i].rect = Cover(child);
                } else {
                    reinsert.push_back(child);
                    DisconnectBranch(node, i);
                }
                return false;
            }
            return true;
        }
        for (int32_t i = 0; i < node->count; ++i)
            if (node->branch[i].data == data) {
                DisconnectBranch(node, i);
                return false;
            }
        return true;
    }

    // ---- Search.

    static bool SearchRec(const Node* node, const Rect& query, int32_t& found, Callback callback, void* user)
    {
        if (node->level > 0) {
            for (int32_t i = 0; i < node->count; ++i)
                if (Overlaps(query, node->branch[i].rect))
                    if (!SearchRec(node->branch[i].child, query, found, callback, user)) return false;
            return true;
        }
        for (int32_t i = 0; i < node->count; ++i)
            if (Overlaps(query, node->branch[i].rect)) {
                ++found;
                if (callback != nullptr && !callback(node->branch[i].data, user)) return false;
            }
        return true;
    }

    template <class Touches, class Visit>
    static bool SearchWhereRec(const Node* node, Touches& touches, Visit& visit)
    {
        for (int32_t i = 0; i < node->count; ++i) {
            const Branch& branch = node->branch[i];
            if (!touches(branch.rect)) continue;
            if (node->level > 0 ? !SearchWhereRec(branch.child, touches, visit) : !visit(branch.data, branch.rect))
                return false;
        }
        return true;
    }

    static int32_t CountRec(const Node* node)
    {
        if (node->level == 0) return node->count;
        int32_t n = 0;
        for (int32_t i = 0; i < node->count; ++i) n += CountRec(node->branch[i].child);
        return n;
    }

    static bool ValidateRec(const Node* node, bool isRoot)
    {
        if (node->count > TMAXNODES) return false;
        if (!isRoot && node->count < TMINNODES) return false;
        if (isRoot && node->level > 0 && node->count < 2) return false;
        if (node->level == 0) return true;
        for (int32_t i = 0; i < node->count; ++i) {
            const Node* child = node->branch[i].child;
            if (child == nullptr || child->level != node->level - 1) return false;
            if (child->count == 0) return false;
            Rect c = Cover(child);
            const Rect& r = node->branch[i].rect;
            if (c.minX != r.minX || c.minY != r.minY || c.maxX != r.maxX || c.maxY != r.maxY) return false;
            if (!ValidateRec(child, false)) return false;
        }
        return true;
    }

    Node* m_root = nullptr;
    Node* m_free = nullptr;
    std::vector<void*> m_blocks;
    int32_t m_blockSize;
    int32_t m_usedInBlock = 0;
    bool m_searching = false;
};
