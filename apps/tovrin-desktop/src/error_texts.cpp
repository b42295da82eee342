#include "error_texts.h"

namespace tovrin_desktop::localization {

// In the declaration order of tovrin_git::Error.
const std::array<std::string_view, 103> git_error_korean = {
    "Git 실행 파일을 찾을 수 없습니다 ({0})",  // MissingGit
    "Git 2.31 이상이 필요합니다. 설치된 버전은 {0}입니다",  // UnsupportedVersion
    "폴더가 없거나 폴더가 아닌 경로입니다 ({0})",  // InvalidDirectory
    "이 폴더는 이제 처음에 연 worktree가 아닙니다 ({0})",  // NotWorktree
    "Git 명령 {operation} 실행에 실패했습니다{code} · {diagnostic}",  // Command
    "Git 작업을 취소했습니다",  // Cancelled
    "저장소 안의 올바른 파일 경로가 아닙니다 ({0})",  // InvalidPath
    "인덱스, HEAD 또는 파일이 바뀌었습니다. 새로고침하고 다시 검토하세요.",  // ChangedSincePreview
    "커밋 뒤에 이 부분이 다시 바뀌어 이 변경만 되돌릴 수 없습니다. 전체 Diff에서 되돌리거나 의견을 남기세요.",  // ChangedLater
    "한 줄짜리 커밋 제목과 올바른 본문을 입력하세요",  // InvalidCommitMessage
    "올바른 Git 작성자 이름과 이메일을 입력하세요",  // InvalidIdentity
    "수정할 커밋이 없습니다",  // NoCommitToAmend
    "먼저 Git 원격을 설정하세요",  // NoRemote
    "먼저 현재 브랜치의 upstream을 설정하세요",  // MissingUpstream
    "SSH 개인 키 파일을 절대 경로로 선택하세요",  // InvalidSshIdentity
    "먼저 로컬 브랜치로 전환하세요",  // DetachedHead
    "올바른 브랜치 또는 원격 이름을 입력하세요",  // InvalidReference
    "주석 태그의 메시지를 유지하려면 태그를 다시 만들어야 합니다",  // AnnotatedTagMove
    "선택한 Stash가 바뀌었습니다. 새로고침하고 다시 선택하세요.",  // StashChanged
    "Stash 메시지는 한 줄로 입력하세요",  // InvalidStashMessage
    "커밋 SHA 앞부분을 16진수로 입력하세요",  // InvalidCommitPrefix
    "시작일과 종료일을 순서에 맞게 YYYY-MM-DD 형식으로 입력하세요",  // InvalidSearchDate
    "이 커밋의 브라우저 링크를 만들 수 있는 원격 URL이 없습니다",  // NoCommitLink
    "작업 트리의 일반 파일을 선택하세요",  // NotEditableFile
    "파일이 편집기 한도인 1 MiB를 초과합니다",  // EditorFileTooLarge
    "바이너리 파일이거나 UTF-8이 아닌 인코딩을 사용하는 파일입니다",  // EditorBinaryFile
    "줄바꿈이 LF나 CRLF 중 하나로 통일된 파일만 편집할 수 있습니다",  // MixedEditorLineEndings
    "디스크의 파일이 바뀌었습니다. 파일을 다시 연 뒤 저장하세요.",  // EditorFileChanged
    "읽기 전용 파일입니다. 편집한 글은 편집기에 남아 있습니다.",  // EditorFileReadOnly
    "디스크에서 파일이 사라졌습니다. 편집한 글은 편집기에 남아 있으니 필요하면 복사해 두세요.",  // EditorFileMissing
    "이 Diff에는 선택할 수 있는 텍스트 변경이 없습니다",  // PartialDiffUnsupported
    "현재 Diff에서 변경 구간이나 변경된 줄을 선택하세요",  // InvalidPartialSelection
    "커밋 계획을 준비하기 전에 변경을 스테이징하세요",  // EmptyCommitPlan
    "스테이징된 변경이 커밋 계획의 크기 한도를 초과합니다",  // CommitPlanTooLarge
    "스테이징된 모든 항목이 비어 있지 않은 그룹 한 곳에만 들어 있어야 합니다",  // InvalidCommitPlan
    "그룹 {group}을 이 순서로 적용할 수 없습니다 · {reason}",  // CommitPlanOrder
    "이 작업 트리에 진행 중인 커밋 계획이 이미 있습니다",  // PendingCommitPlan
    "다시 시작할 커밋 계획이 없습니다",  // NoPendingCommitPlan
    "저장된 커밋 계획과 체크포인트를 확인할 수 없습니다",  // InvalidCommitCheckpoint
    "승인한 계획이 그룹 {group}에서 멈췄습니다 · {reason}",  // CommitPlanStopped
    "같은 이름의 복구 브랜치가 이미 있습니다",  // RecoveryBranchExists
    "복구할 때 비교할 커밋이 이 저장소에 없습니다",  // RecoveryRequiresCommit
    "복구 지점을 찾을 수 없거나 저장된 상태를 확인할 수 없습니다",  // InvalidRecoveryPoint
    "복구할 위치로 이미 있는 상위 폴더 아래의 새 폴더를 선택하세요",  // InvalidRecoveryDestination
    "복구가 {directory}에서 멈췄습니다 · {reason}",  // RecoveryIncomplete
    "진행 중인 Git 작업을 먼저 완료하거나 중단하세요",  // OperationInProgress
    "계속하거나 중단할 병합이 없습니다",  // NoMergeInProgress
    "계속하기 전에 남은 충돌을 해결하세요",  // UnresolvedConflicts
    "해결로 표시하기 전에 남은 충돌 표시를 제거하세요",  // UnresolvedMarkers
    "이 충돌은 일반 텍스트 파일로 편집할 수 없습니다",  // ConflictFileUnsupported
    "이 병합 커밋의 올바른 기준 부모를 선택하세요",  // InvalidMainline
    "Hard Reset을 중단했습니다. 무시된 경로를 덮어쓸 수 있습니다 ({0})",  // IgnoredResetConflict
    "진행 중인 Cherry-pick, Revert 또는 Rebase가 없습니다",  // NoHistoryOperation
    "Interactive Rebase에는 로컬 브랜치에서 한 줄로 이어진 커밋과 그 조상 커밋이 필요합니다",  // InvalidRebaseRange
    "Interactive Rebase 계획에 누락, 중복 또는 잘못된 단계가 있습니다",  // InvalidRebasePlan
    "이 범위에는 원격 추적 브랜치에 이미 포함된 커밋이 있습니다",  // PublishedReconstruction
    "재구성한 커밋의 최종 트리는 원래 트리와 같아야 합니다",  // ReconstructionTreeChanged
    "Interactive Rebase를 적용하기 전에 작업 트리의 변경을 커밋하거나 Stash에 저장하세요",  // DirtyRebaseWorktree
    "Worktree 위치로 이미 있는 상위 폴더 아래의 새 폴더를 선택하세요",  // InvalidWorktreeDestination
    "현재 열려 있지 않고 잠기지 않은 연결 Worktree를 선택하세요",  // WorktreeRemovalUnavailable
    "삭제하기 전에 선택한 Worktree의 변경과 미추적·무시된 파일을 보관하세요",  // DirtyWorktree
    "글자나 숫자가 들어간 Worktree 이름을 입력하세요",  // InvalidWorktreeName
    "같은 이름의 Worktree나 폴더가 이미 있습니다 ({0})",  // WorktreeNameTaken
    "Worktree는 만들었지만 마무리하지 못했습니다 ({directory}) · {reason}",  // WorktreeIncomplete
    "Worktree 경로는 180자까지 쓸 수 있습니다. 더 짧은 위치를 사용하세요 ({0})",  // WorktreePathTooLong
    "이미 있는 브랜치와 이름이 겹칩니다. 대소문자만 다른 이름도 쓸 수 없습니다 ({0})",  // BranchConflict
    "기준 브랜치나 커밋을 찾을 수 없습니다 ({0})",  // InvalidWorktreeBase
    "포트 배정 기록이 손상됐습니다. 파일을 지우면 새로 배정합니다 ({0})",  // InvalidPortRegistry
    "Worktree에 배정할 수 있는 포트가 모두 사용 중입니다",  // NoFreePort
    "setup 명령을 확인하고 승인한 뒤 실행하세요",  // SetupNotApproved
    "확인한 뒤 tovrin.yaml이 바뀌었습니다. setup 명령을 다시 확인하세요.",  // SetupChanged
    "이 Worktree에서 setup이 아직 실행 중입니다",  // SetupRunning
    "삭제를 확인하지 않은 무시된 파일이 Worktree에 있습니다",  // IgnoredWorktreeFiles
    "푸시하거나 다른 브랜치에 병합하지 않은 커밋이 Worktree에 있습니다",  // UnpushedCommits
    "Worktree의 서브모듈에 푸시하지 않은 커밋이 있습니다",  // UnpushedSubmoduleCommits
    "선택한 Worktree는 에이전트용으로 만든 것이 아닙니다",  // MissingAgentWorktree
    "Worktree를 삭제하기 전에 에이전트의 커밋을 현재 브랜치에 병합하세요",  // UnmergedAgentWorktree
    "변경이 있는 일반 패치 파일이나 범위를 선택하세요",  // EmptyPatch
    "패치가 64 MiB 한도를 초과합니다",  // PatchTooLarge
    "Git 원격 URL 또는 로컬 경로를 입력하세요",  // InvalidRemoteUrl
    "Git LFS가 설치되어 있지 않거나 Git 실행 경로에서 찾을 수 없습니다",  // LfsUnavailable
    "Git LFS 패턴을 한 줄로 입력하세요",  // InvalidLfsPattern
    "서명 설정값은 한 줄로 입력하세요",  // InvalidSigningSettings
    "주석 태그를 선택하세요",  // NoTagAnnotation
    "서명된 태그를 바꾸려면 새 서명이 필요합니다",  // SignedTagRequiresSignature
    "현재 Git 인덱스에 등록된 서브모듈을 선택하세요",  // InvalidSubmodule
    "서브모듈을 갱신하거나 체크아웃을 해제하기 전에 로컬 변경을 보관하세요",  // DirtySubmodule
    "서브모듈을 갱신하면 무시된 파일을 덮어쓰게 됩니다 ({0})",  // IgnoredSubmoduleUpdateConflict
    "Gitflow를 사용하기 전에 배포 기준 브랜치와 통합 브랜치를 설정하세요",  // GitflowNotConfigured
    "Gitflow에 사용할 서로 다른 브랜치 두 개를 선택하세요",  // InvalidFlowBranches
    "Gitflow를 완료하려면 feature, release 또는 hotfix 브랜치로 전환하세요",  // InvalidFlowBranch
    "브랜치 {0}이(가) 다른 Worktree에 체크아웃되어 있습니다",  // BranchCheckedOut
    "Gitflow 대상 브랜치가 다른 Worktree에 체크아웃되어 있습니다",  // FlowTargetCheckedOut
    "같은 이름의 릴리스 태그가 이미 있습니다",  // FlowTagExists
    "Git이 올바르지 않은 값을 반환했습니다 ({0})",  // InvalidOutput
    "docs/ 밖의 파일이 바뀌었습니다 · {0}",  // DocsProposalOutside
    "반영할 변경이 없습니다",  // DocsProposalEmpty
    "리뷰한 뒤에 변경이 바뀌었습니다. 다시 리뷰하세요",  // DocsProposalNotReviewed
    "원 브랜치의 같은 문서와 충돌해 반영하지 않았습니다. 제안이 이제 원 브랜치에서 시작하고, 두 글이 충돌 표시와 함께 남았습니다. 정리하고 다시 리뷰한 뒤 반영하세요",  // DocsProposalConflict
    "커밋 hook이 리뷰한 내용을 바꿔 반영하지 않았습니다. 바뀐 내용을 다시 리뷰하세요",  // DocsProposalHookChanged
    "원 세션의 커밋하지 않은 변경과 겹칩니다. 문서는 제안 브랜치에 커밋했으니 원 세션에서 커밋한 뒤 다시 반영하세요",  // DocsProposalTargetChanges
    "원 세션의 worktree가 이제 {0} 브랜치에 있지 않습니다",  // DocsProposalTargetMoved
    "파일을 처리하지 못했습니다 · {0}",  // Io
};

// In the declaration order of tovrin_integrations::Error.
const std::array<ErrorText, 45> service_error_texts = {{
    {"작업을 취소했습니다", "The operation was cancelled"},  // Cancelled
    {"서비스에 연결하지 못했습니다", "The service could not be reached"},  // Network
    {"서비스 응답 시간이 초과됐습니다", "The service request timed out"},  // Timeout
    {"서비스에서 인증 정보를 거부했거나 인증 정보가 만료됐습니다", "The service rejected this credential or it expired"},  // Unauthorized
    {"이 계정에는 요청한 작업의 권한이 없습니다", "This account is missing permission for the requested operation"},  // Forbidden
    {"서비스의 요청 한도에 도달했습니다", "The service rate limit was reached"},  // RateLimited
    {"서비스가 HTTP {0} 오류를 반환했습니다", "The service returned HTTP {0}"},  // Http
    {"서비스가 예상하지 못한 응답을 반환했습니다", "The service returned an unexpected response"},  // InvalidResponse
    {"응답이 최대 크기를 초과했습니다", "The response exceeded the maximum size"},  // ResponseTooLarge
    {"서비스가 결과 수를 제한해 일부 결과를 불러오지 못했습니다", "The service limited the number of results. Some results could not be loaded."},  // ResultsTruncated
    {"올바른 HTTPS 서비스 URL을 입력하세요", "Enter a valid HTTPS service URL"},  // InvalidOrigin
    {"운영체제의 자격 증명 저장소가 요청을 처리하지 못했습니다", "The OS credential store could not complete the request"},  // CredentialStore
    {"계정 인증 정보를 추가한 뒤 다시 시도하세요", "Add an account credential and retry"},  // MissingCredential
    {"이 Git 서비스의 계정이 아닙니다", "The account does not belong to this Git service"},  // AccountMismatch
    {"이 작업은 브라우저에서 Pull Request를 열어 진행하세요", "Open the pull request in the browser for this operation"},  // BrowserReviewRequired
    {"이 원격은 선택한 서비스의 저장소를 가리키지 않습니다", "This remote does not identify a repository on the selected provider"},  // InvalidProject
    {"OAuth 애플리케이션의 Client ID를 입력하세요", "Enter the OAuth application client ID"},  // InvalidClient
    {"브라우저 인증이 만료됐습니다. 로그인을 다시 시작하세요", "The browser authorization expired; start sign-in again"},  // AuthorizationExpired
    {"브라우저에서 인증을 거부했습니다", "Authorization was denied in the browser"},  // AuthorizationDenied
    {"OAuth 애플리케이션에서 기기 인증을 사용하도록 설정하지 않았습니다", "The OAuth application has not enabled device authorization"},  // DeviceFlowDisabled
    {"요청 제목을 입력하고 서로 다른 소스·대상 브랜치를 선택하세요", "Enter a request title and distinct source and target branches"},  // InvalidPullRequest
    {"GitHub에서 요청한 메타데이터 중 일부를 적용하지 않았습니다", "GitHub did not accept all of the requested metadata"},  // MetadataRejected
    {"PR의 소스 또는 대상이 바뀌었습니다. 새로고침하고 최신 Diff를 검토하세요.", "The PR source or target changed. Refresh and review the latest diff."},  // StalePullRequest
    {"요청 상태, 충돌 또는 저장소 규칙 때문에 서비스에서 병합을 막았습니다", "The service blocked the merge because of the request state, conflicts, or repository rules"},  // MergeBlocked
    {"파일이나 변경된 줄을 선택하고 리뷰 댓글을 입력하세요", "Choose a file or a changed line and enter a review comment"},  // InvalidReview
    {"인증에 사용할 로컬 포트를 열지 못했습니다", "Could not open the loopback port for authorization"},  // OAuthCallbackUnavailable
    {"서비스에서 Diff를 준비하고 있습니다. 새로고침한 뒤 리뷰하세요.", "The provider is still preparing the diff. Refresh the request before reviewing it."},  // ReviewDiffPending
    {"요청을 준비하기 전에 이 저장소의 AI 전송을 허용하세요", "Enable AI transmission for this repository before preparing a request"},  // AiDisabled
    {"올바른 모델, 서버 주소, 출력 한도를 입력하세요", "Enter a valid model, endpoint, and output limit"},  // InvalidAiProfile
    {"서비스의 입력·출력 단가와 0보다 큰 요청 예산을 설정하세요", "Configure the provider's input/output rates and a positive request budget"},  // MissingAiBudget
    {"예상 최대 비용이 설정한 요청 예산을 초과합니다", "Estimated maximum cost exceeds the configured request budget"},  // AiBudgetExceeded
    {"허용된 Diff가 요청 입력 한도인 128 KiB를 초과합니다", "The allowed diff exceeds the 128 KiB request input limit"},  // AiInputTooLarge
    {"이 요청에 사용할 수 있는 텍스트 Diff가 없습니다", "No eligible text diff is available for this request"},  // EmptyAiInput
    {"AI 파일 제외 패턴이 올바르지 않습니다", "An AI file exclusion pattern is invalid"},  // InvalidAiExclusion
    {"스테이징된 변경이나 HEAD가 바뀌었습니다. 현재 Diff를 검토하고 요청을 다시 준비하세요.", "Staged changes or HEAD changed. Review the current staged diff and prepare a new request."},  // ChangedAiIndex
    {"선택한 참조가 이동했습니다. 현재 비교 내용을 검토하고 요청을 다시 준비하세요.", "The selected references moved. Review the current comparison and prepare a new request."},  // ChangedAiRange
    {"커밋 또는 대상 참조와 비교 기준을 입력하세요", "Enter the commit or target reference and the required comparison base"},  // InvalidAiRange
    {"모델이 올바른 Conventional Commit 메시지를 반환하지 않았습니다", "The model did not return a valid Conventional Commit message"},  // InvalidAiMessage
    {"모델이 반환한 커밋 계획에 누락, 중복 또는 잘못된 항목이 있습니다", "The model returned missing, duplicate, or invalid commit plan items"},  // InvalidAiGroups
    {"모델이 모든 충돌 구간에서 올바른 쪽을 선택하지 않았습니다", "The model did not choose a valid side for every conflict region"},  // InvalidAiConflict
    {"업데이트 정보의 서명이나 공개 키가 올바르지 않습니다", "The signed update manifest or public key is invalid"},  // InvalidUpdate
    {"현재 설치 형식과 일치하는 업데이트 파일이 없습니다", "The channel has no unambiguous installer for this platform and package format"},  // UpdatePackageUnavailable
    {"다운로드한 업데이트가 서명된 크기나 해시와 일치하지 않습니다", "The downloaded update does not match the signed size or checksum"},  // UpdateChecksum
    {"로컬 업데이트 파일을 읽거나 쓰지 못했습니다", "Could not read or write the local update files"},  // UpdateIo
    {"저장소 변경 사항을 읽지 못했습니다. {0}", "Could not read the repository changes. {0}"},  // GitSource
}};

// In the declaration order of tovrin_git::setup_config::SetupConfigError.
const std::array<ErrorText, 8> setup_problem_texts = {{
    {"tovrin.yaml은 64 KiB 이하의 일반 파일이어야 합니다", "tovrin.yaml must be a regular file of up to 64 KiB"},  // InvalidFile
    {"tovrin.yaml {0}번째 줄의 YAML 형식이 올바르지 않습니다", "tovrin.yaml is not valid YAML at line {0}"},  // InvalidYaml
    {"tovrin.yaml에는 setup, copy, ports 키를 적어야 합니다", "tovrin.yaml must contain the keys setup, copy or ports"},  // MissingKeys
    {"tovrin.yaml에 모르는 키가 있습니다 ({0})", "tovrin.yaml has an unknown key: {0}"},  // UnknownKey
    {"tovrin.yaml의 setup에는 비어 있지 않은 명령을 50개까지 적을 수 있습니다", "tovrin.yaml has an invalid setup command. Use up to 50 nonempty commands"},  // InvalidSetupCommands
    {"tovrin.yaml의 setup 명령에 보이지 않는 문자가 있습니다 ({0})", "A setup command in tovrin.yaml contains invisible characters: {0}"},  // InvisibleCharacters
    {"tovrin.yaml의 copy에 쓸 수 없는 경로가 있습니다 ({0})", "tovrin.yaml has an invalid path to copy: {0}"},  // InvalidCopyPath
    {"tovrin.yaml의 ports에 쓸 수 없는 환경 변수 이름이 있습니다 ({0})", "tovrin.yaml has an invalid port variable: {0}"},  // InvalidPortVariable
}};

}  // namespace tovrin_desktop::localization
