/*
 * Gives each node of a tree a horizontal position, so that subtrees lie side by side without
 * overlap and each parent stands over its children. Nodes come in one vector: node 0 is the root,
 * and each node's children form a contiguous index range that follows it. Placement keeps per-node
 * arrays of preliminary position, modifier, pending shift and change, thread, ancestor and sibling
 * number. A first walk, backwards through the vector, places each subtree relative to its parent.
 * A forward walk then adds up the modifiers and moves everything so that the leftmost edge is at
 * 0.
 */
#include "chart/tidy_tree.h"

#include <algorithm>
#include <limits>

namespace tidy_tree {

namespace {

class Placement {
public:
    // thread_ starts at -1, meaning no thread; each node starts as its own ancestor; number_ is a
    // node's index among its siblings.
    Placement(const std::vector<Node>& nodes, double siblingGap, double cousinGap)
        : nodes_(nodes), siblingGap_(siblingGap), cousinGap_(cousinGap), size_(nodes.size()),
          prelim_(size_, 0), mod_(size_, 0), shift_(size_, 0), change_(size_, 0),
          thread_(size_, -1), ancestor_(size_), number_(size_, 0) {
        for (qint32 v = 0; v < static_cast<qint32>(size_); ++v) {
            ancestor_[v] = v;
            for (qint32 c = nodes_[v].childrenBegin; c < nodes_[v].childrenEnd; ++c) {
                number_[c] = c - nodes_[v].childrenBegin;
            }
        }
    }

    std::vector<double> run() {
        // Children come after their parent, so walking the order backwards finishes every
        // subtree before its parent needs it: the first walk without recursion.
        for (qint32 v = static_cast<qint32>(size_) - 1; v >= 0; --v) {
            arrangeChildren(v);
        }
        // The root has no parent and no left sibling, so it is only centred over its children.
        placeAmongSiblings(0);
        // Second walk, in the order itself: a node's sum of modifiers comes from its parent.
        std::vector<double> x(size_, 0);
        std::vector<double> modSum(size_, 0);
        double leftmost = std::numeric_limits<double>::max();
        for (qint32 v = 0; v < static_cast<qint32>(size_); ++v) {
            x[v] = prelim_[v] + modSum[v];
            // The leftmost edge counts each node's left extent: a node at x 0 with left 30 makes
            // everything move 30 to the right.
            leftmost = std::min(leftmost, x[v] - nodes_[v].left);
            for (qint32 c = nodes_[v].childrenBegin; c < nodes_[v].childrenEnd; ++c) {
                // A node's modifier moves its whole subtree, so children inherit their parent's
                // sum plus its own modifier.
                modSum[c] = modSum[v] + mod_[v];
            }
        }
        for (double& value : x) {
            value -= leftmost;
        }
        return x;
    }

private:
    bool isLeaf(qint32 v) const { return nodes_[v].childrenBegin == nodes_[v].childrenEnd; }
    // Siblings are adjacent in the vector, so the left sibling is v - 1 unless v is the first
    // child.
    qint32 leftSibling(qint32 v) const {
        return nodes_[v].parent >= 0 && number_[v] > 0 ? v - 1 : -1;
    }
    qint32 leftmostSibling(qint32 v) const {
        return nodes_[v].parent >= 0 ? nodes_[nodes_[v].parent].childrenBegin : v;
    }
    qint32 nextLeft(qint32 v) const { return isLeaf(v) ? thread_[v] : nodes_[v].childrenBegin; }
    qint32 nextRight(qint32 v) const { return isLeaf(v) ? thread_[v] : nodes_[v].childrenEnd - 1; }

    // How far apart the reference points of `left` and `right` (on one depth) must be.
    double distance(qint32 left, qint32 right) const {
        const double gap = nodes_[left].parent == nodes_[right].parent ? siblingGap_ : cousinGap_;
        return nodes_[left].right + gap + nodes_[right].left;
    }

    // The part of the first walk that needs v's subtree only: its children placed side by
    // side, their shifts spread, and the point over them where v's centre goes.
    void arrangeChildren(qint32 v) {
        if (isLeaf(v)) {
            return;
        }
        qint32 defaultAncestor = nodes_[v].childrenBegin;
        for (qint32 w = nodes_[v].childrenBegin; w < nodes_[v].childrenEnd; ++w) {
            placeAmongSiblings(w);
            defaultAncestor = apportion(w, defaultAncestor);
        }
        executeShifts(v);
    }

    // The part of the first walk that needs v's left sibling: v's preliminary place.
    void placeAmongSiblings(qint32 v) {
        // centredFirst and centredLast can choose which children the node stands over, and
        // centreOffset moves it off their midpoint. Children at 0 and 100 with offset 10 give a
        // centre of 40; if a left sibling puts v at 120, mod_ is 80, which later carries v's
        // children along.
        double centre = 0;
        if (!isLeaf(v)) {
            const qint32 first =
                nodes_[v].centredFirst >= 0 ? nodes_[v].centredFirst : nodes_[v].childrenBegin;
            const qint32 last =
                nodes_[v].centredLast >= 0 ? nodes_[v].centredLast : nodes_[v].childrenEnd - 1;
            centre = (prelim_[first] + prelim_[last]) / 2 - nodes_[v].centreOffset;
        }
        const qint32 w = leftSibling(v);
        if (w >= 0) {
            prelim_[v] = prelim_[w] + distance(w, v);
            mod_[v] = prelim_[v] - centre;
        } else {
            prelim_[v] = centre;
        }
    }

    // Walks the inner and outer contours of the left siblings' subtrees (vim, vom) and of v's
    // subtree (vip, vop) one depth at a time, keeping sums of modifiers to get real positions.
    // Wherever the contours come closer than distance allows, v's subtree is pushed right. Returns
    // the ancestor that later siblings use when a contour node's own ancestor is not one of their
    // siblings.
    qint32 apportion(qint32 v, qint32 defaultAncestor) {
        const qint32 w = leftSibling(v);
        if (w < 0) {
            return defaultAncestor;
        }
        qint32 vip = v;
        qint32 vop = v;
        qint32 vim = w;
        qint32 vom = leftmostSibling(v);
        double sip = mod_[vip];
        double sop = mod_[vop];
        double sim = mod_[vim];
        double som = mod_[vom];
        while (nextRight(vim) >= 0 && nextLeft(vip) >= 0) {
            vim = nextRight(vim);
            vip = nextLeft(vip);
            vom = nextLeft(vom);
            vop = nextRight(vop);
            // Marks v as the subtree that the right contour at this depth belongs to, for
            // ancestorOf in later calls.
            ancestor_[vop] = v;
            const double shift = (prelim_[vim] + sim) - (prelim_[vip] + sip) + distance(vim, vip);
            if (shift > 0) {
                moveSubtree(ancestorOf(vim, v, defaultAncestor), v, shift);
                sip += shift;
                sop += shift;
            }
            sim += mod_[vim];
            sip += mod_[vip];
            som += mod_[vom];
            sop += mod_[vop];
        }
        // v's subtree is the shallower one: its right contour is threaded on to the deeper left
        // contour, and mod_ is adjusted so that the sums stay right along the thread.
        if (nextRight(vim) >= 0 && nextRight(vop) < 0) {
            thread_[vop] = nextRight(vim);
            mod_[vop] += sim - sop;
        }
        // The left siblings are shallower: their outer contour is threaded into v's subtree, and v
        // becomes the default ancestor.
        if (nextLeft(vip) >= 0 && nextLeft(vom) < 0) {
            thread_[vom] = nextLeft(vip);
            mod_[vom] += sip - som;
            defaultAncestor = v;
        }
        return defaultAncestor;
    }

    qint32 ancestorOf(qint32 vim, qint32 v, qint32 defaultAncestor) const {
        return nodes_[ancestor_[vim]].parent == nodes_[v].parent ? ancestor_[vim] : defaultAncestor;
    }

    // Moves wp by the whole shift and spreads it evenly over the siblings between wm and wp. With
    // number 0 and 3 and a shift of 9, executeShifts later moves siblings 1 and 2 by 3 and 6.
    void moveSubtree(qint32 wm, qint32 wp, double shift) {
        const double subtrees = number_[wp] - number_[wm];
        change_[wp] -= shift / subtrees;
        shift_[wp] += shift;
        change_[wm] += shift / subtrees;
        prelim_[wp] += shift;
        mod_[wp] += shift;
    }

    // Walks the children right to left and applies each shift together with the shifts accumulated
    // from the siblings to its right. The change terms make the spread grow step by step, as in
    // moveSubtree.
    void executeShifts(qint32 v) {
        double shift = 0;
        double change = 0;
        for (qint32 w = nodes_[v].childrenEnd - 1; w >= nodes_[v].childrenBegin; --w) {
            prelim_[w] += shift;
            mod_[w] += shift;
            change += change_[w];
            shift += shift_[w] + change;
        }
    }

    const std::vector<Node>& nodes_;
    double siblingGap_;
    double cousinGap_;
    size_t size_;
    std::vector<double> prelim_;
    std::vector<double> mod_;
    std::vector<double> shift_;
    std::vector<double> change_;
    std::vector<qint32> thread_;
    std::vector<qint32> ancestor_;
    std::vector<qint32> number_;
};

} // namespace

std::vector<double> place(const std::vector<Node>& nodes, double siblingGap, double cousinGap) {
    // An empty tree gives no positions, and Placement is never built with no root.
    if (nodes.empty()) {
        return {};
    }
    return Placement(nodes, siblingGap, cousinGap).run();
}

} // namespace tidy_tree
