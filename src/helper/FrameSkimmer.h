#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// The reading thread's look at a frame before polkit's answer: where its
// members are and how many JSON values it holds, found without building
// anything, and the few fields it is routed by. Whether the rest is JSON
// is found out only when (and if) it is taken apart.
namespace frameskimmer {

// What a frame is made of: how many JSON values it holds, its top-level
// members, the keys of its "folders" and where its "conditions" are.
struct FrameShape {
    bool object = false; // a top-level object whose members could all be found
    qsizetype values = 0;
    struct Member {
        QByteArray name; // decoded; empty when too long to be any field's
        qsizetype nameBegin = 0;
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
    };
    std::vector<Member> members;
    qsizetype foldersBegin = -1;
    qsizetype foldersEnd = -1;
    qsizetype foldersKeys = 0; // keys of the folders map
    bool foldersTwice = false;
    // The "conditions" of a request, taken apart with its folders.
    qsizetype conditionsBegin = -1;
    qsizetype conditionsEnd = -1;
    bool conditionsTwice = false;
};

FrameShape shapeOf(const QByteArray &json);

// The fields a frame is routed by, as a JSON object of their own; its
// folders, if any, as an empty map: all that is taken apart of it before
// polkit's answer.
QByteArray envelopeOf(const QByteArray &json, const FrameShape &shape);

} // namespace frameskimmer
