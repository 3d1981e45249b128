// The kinds of statement that the driver tells apart.
#pragma once

namespace Vantorell {

enum class STMT_TYPE {
    Select = 1,
    Definition = 2,  // passed to the server unchanged
    Verbatim = 3,    // likewise
    Call = 4,
    CallWithReturnValue = 5,
    Other = 6,
    None = 7,
    SynchronousCommitOn = 8,
    SynchronousCommitOff = 9,
    BlobSupportOff = 10,
    BlobSupportOn = 11,
    Use = 12,
};

constexpr bool IsCall(STMT_TYPE type) {
    return type == STMT_TYPE::Call || type == STMT_TYPE::CallWithReturnValue;
}

// Such statements are never cached.
constexpr bool IsPassedUnchanged(STMT_TYPE type) {
    return type == STMT_TYPE::Definition || type == STMT_TYPE::Verbatim;
}

// The SET OPTION statements that never reach the server.
constexpr bool IsLocalOption(STMT_TYPE type) {
    return type >= STMT_TYPE::SynchronousCommitOn && type <= STMT_TYPE::BlobSupportOn;
}

}  // namespace Vantorell
