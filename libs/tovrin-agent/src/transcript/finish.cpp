/*
 * Flattens a stored review comment into a plain record: the path becomes UTF-8 text, the code is
 * cut with prefix_length under sent_code_limit, and `deleted` means that an old blob is present.
 */
#include "tovrin-agent/transcript/finish.h"

#include "tovrin-agent/transcript/clip.h"
#include "tovrin-base/text.h"

namespace tovrin_agent::chat::finish {

SentComment SentComment::from(const store::review::ReviewComment& comment) {
  const store::review::CommentText& text = comment.text;
  return SentComment{
      .id = comment.id,
      .path = tovrin_base::decode_utf8_lossy(text.path.native()),
      .first_line = text.first_line,
      .last_line = text.last_line,
      .deleted = text.old_blob.has_value(),
      .code = text.code.substr(0, prefix_length(text.code, sent_code_limit)),
      .body = text.body,
  };
}

}  // namespace tovrin_agent::chat::finish
