/*
 * Holds the compiled-in demo catalogue as two lazily built, read-only tables: the demo learners
 * who appear as comment authors, and three courses with their chapters, lessons, quizzes and seed
 * comments. Each course's comment entries point into the author table by position, so the two
 * tables must be kept in step. Both accessors return references to function-local statics, so
 * callers read the same objects every time and never own or free them. Strings are plain literals,
 * and unused lesson fields stay nullptr.
 */
#include "courses_data.h"

namespace orvi::devserver {

// Demo learners who post the seed comments, each an email and a full name. Position matters: a
// CourseCommentSeed's author field indexes this list, so inserting or reordering entries changes
// who wrote each comment. The highest index used below is 2, so the list needs at least three
// entries.
const std::vector<CommentAuthorSeed> &courseCommentAuthors() {
    // A function-local static is built once, on the first call, and C++11 makes that first build
    // thread-safe; later calls reuse the same vector for the life of the program.
    static const std::vector<CommentAuthorSeed> authors = {
        {"hoa.learner@orvi.test", "Nguyễn Thu Hoa"},
        {"minh.learner@orvi.test", "Trần Đức Minh"},
        {"an.learner@orvi.test", "Lê Bảo An"},
    };
    // The reference stays valid after return because the vector is static; copying it is never
    // needed.
    return authors;
}

// Returns the three demo courses in a fixed order, each one fully nested: course, then chapters,
// then lessons, with the course's comments listed after its chapters.
const std::vector<CourseSeed> &courseSeeds() {
    // Each course is an aggregate filled in CourseSeed field order: slug, title, subtitle, level,
    // duration text, description, outcomes, rating average, rating count, chapters, comments. A
    // chapter is a title, its unlockAfterDays and its lessons; only the third chapter of the
    // second course waits, with 7, which its description gives as opening after a week. A lesson
    // is title, type, url, body and payload. A video sets only url, reading sets body, vocab sets
    // body plus "term=meaning" lines, and a quiz sets only payload, a raw-string JSON list of
    // questions. In the first course's quiz, the mcq answer 0 selects "Nice to meet you.", the
    // first option. A comment is module, lesson, author, body and hoursAgo. For example, {0, 1, 2,
    // ..., 5} is the third author's comment on the first chapter's second lesson, posted 5 hours
    // before seeding. The third course passes {} and so has no seed comments.
    static const std::vector<CourseSeed> seeds = {
        {
            "basic-communication",
            "Tiếng Anh giao tiếp cơ bản",
            "Chào hỏi, giới thiệu bản thân, hỏi đường",
            "beginner",
            "2 giờ",
            "Khóa ngắn cho người mới bắt đầu: những câu nói dùng mỗi ngày, từ vựng về gia đình và nghề "
            "nghiệp, cách hỏi đường và mua sắm. Học xong trong một buổi, làm bài kiểm tra cuối khóa để "
            "nhận chứng chỉ.",
            {"Chào hỏi và giới thiệu bản thân tự nhiên", "Hỏi và chỉ đường trong thành phố",
             "Dùng 8 từ vựng về gia đình và nghề nghiệp"},
            4.7,
            128,
            {
                {"Chào hỏi và giới thiệu",
                 0,
                 {
                     {"Chào hỏi hằng ngày", "video",
                      "https://learnenglish.britishcouncil.org/general-english/video-zone", nullptr, nullptr},
                     {"Giới thiệu bản thân", "reading", nullptr,
                      "Khi gặp người mới, bạn có thể nói:\n"
                      "Hello, my name is Lan. Nice to meet you.\n"
                      "I'm from Hanoi. I'm a student.\n\n"
                      "Người kia thường đáp lại:\n"
                      "Nice to meet you too. I'm Tom.\n\n"
                      "Mẹo: \"Nice to meet you\" chỉ dùng ở lần gặp đầu tiên; những lần sau hãy nói "
                      "\"Good to see you again\".",
                      nullptr},
                     {"Từ vựng: gia đình và nghề nghiệp", "vocab", nullptr,
                      "Tám từ về gia đình và nghề nghiệp. Chúng sẽ vào tab Ôn tập để bạn ôn mỗi ngày.",
                      "parent=cha mẹ\nsibling=anh chị em ruột\ncousin=anh chị em họ\nengineer=kỹ sư\n"
                      "nurse=y tá\naccountant=kế toán\nfarmer=nông dân\ncolleague=đồng nghiệp"},
                 }},
                {"Hỏi đường và mua sắm",
                 0,
                 {
                     {"Hỏi đường", "reading", nullptr,
                      "Excuse me, how can I get to the station?\n"
                      "Go straight ahead, then turn left at the bank.\n"
                      "Is it far from here? — No, it's about five minutes on foot.\n\n"
                      "Các cụm chỉ đường: go straight, turn left, turn right, next to, opposite, "
                      "between.",
                      nullptr},
                     {"Kiểm tra cuối khóa", "quiz", nullptr, nullptr,
                      R"json([
  {"kind": "mcq", "prompt": "Bạn gặp một người lần đầu. Câu nào phù hợp nhất?",
   "options": ["Nice to meet you.", "Good to see you again.", "See you later."], "answer": 0, "points": 2},
  {"kind": "truefalse", "prompt": "\"Turn left\" nghĩa là rẽ phải.", "answer": false, "points": 1},
  {"kind": "fill", "prompt": "Từ tiếng Anh của \"kỹ sư\" là …", "accept": ["engineer"], "points": 1}
])json"},
                 }},
            },
            {
                {0, 0, 0, "Video dễ hiểu quá, mình xem lại hai lần rồi 😄", 26},
                {0, 0, 1, "Có ai biết \"How do you do\" còn dùng nhiều không ạ?", 20},
                {0, 1, 2, "Mẹo cuối bài hay thật, trước giờ mình toàn nói Nice to meet you.", 5},
            },
        },
        {
            "intermediate-grammar",
            "Ngữ pháp trung cấp: thì và câu điều kiện",
            "Hiện tại hoàn thành, quá khứ tiếp diễn, câu điều kiện",
            "intermediate",
            "6 giờ",
            "Ôn chắc các thì hay nhầm và ba loại câu điều kiện, mỗi chương kèm bài đọc, từ vựng và bài "
            "kiểm tra ngắn. Chương cuối mở sau một tuần, để bạn có thời gian luyện những chương trước.",
            {"Phân biệt quá khứ đơn và hiện tại hoàn thành", "Kể chuyện với quá khứ tiếp diễn",
             "Dùng đúng câu điều kiện loại 1, 2 và 3"},
            4.5,
            64,
            {
                {"Hiện tại hoàn thành",
                 0,
                 {
                     {"Khi nào dùng hiện tại hoàn thành", "reading", nullptr,
                      "Hiện tại hoàn thành (have/has + V3) nói về trải nghiệm hoặc việc vừa xong còn "
                      "liên quan tới hiện tại:\n"
                      "I have visited Da Nang twice.\n"
                      "She has just finished her homework.\n\n"
                      "Không dùng với mốc thời gian đã qua: không nói \"I have seen him yesterday\", mà "
                      "nói \"I saw him yesterday\".",
                      nullptr},
                     {"Từ vựng: trải nghiệm", "vocab", nullptr, "Những từ hay đi cùng hiện tại hoàn thành.",
                      "already=đã (rồi)\nrecently=gần đây\nexperience=trải nghiệm\nachievement=thành tựu\n"
                      "so far=cho tới nay"},
                     {"Bài kiểm tra chương 1", "quiz", nullptr, nullptr,
                      R"json([
  {"kind": "mcq", "prompt": "I ___ to Hue three times.", "options": ["went", "have been", "am going"],
   "answer": 1, "points": 1},
  {"kind": "fill", "prompt": "She has ___ (finish) her report.", "accept": ["finished"], "points": 1}
])json"},
                 }},
                {"Quá khứ tiếp diễn",
                 0,
                 {
                     {"Kể chuyện với quá khứ tiếp diễn", "video",
                      "https://learnenglish.britishcouncil.org/grammar/b1-b2-grammar/past-continuous",
                      nullptr, nullptr},
                     {"Hai hành động cắt ngang nhau", "reading", nullptr,
                      "I was cooking when the phone rang.\n"
                      "Hành động dài (was cooking) dùng quá khứ tiếp diễn; hành động ngắn cắt ngang "
                      "(rang) dùng quá khứ đơn.",
                      nullptr},
                 }},
                {"Câu điều kiện",
                 7,
                 {
                     {"Ba loại câu điều kiện", "reading", nullptr,
                      "Loại 1: If it rains, I will stay at home.\n"
                      "Loại 2: If I had more time, I would learn Japanese.\n"
                      "Loại 3: If she had studied, she would have passed.",
                      nullptr},
                     {"Bài kiểm tra chương 3", "quiz", nullptr, nullptr,
                      R"json([
  {"kind": "mcq", "prompt": "If I ___ rich, I would travel the world.", "options": ["am", "were", "will be"],
   "answer": 1, "points": 1}
])json"},
                 }},
            },
            {
                {0, 0, 1, "Phần \"không dùng với mốc thời gian\" mình hay sai nhất.", 50},
            },
        },
        {
            "academic-writing",
            "Viết luận học thuật",
            "Dàn ý, đoạn văn và từ nối cho bài luận",
            "advanced",
            "8 giờ",
            "Dành cho người chuẩn bị IELTS hoặc Aptis: dựng dàn ý, viết câu chủ đề, nối ý mạch lạc và "
            "tránh những lỗi làm mất điểm.",
            {"Lập dàn ý bốn đoạn trong năm phút", "Viết câu chủ đề rõ ràng", "Dùng từ nối đúng sắc thái"},
            4.8,
            37,
            {
                {"Dàn ý và câu chủ đề",
                 0,
                 {
                     {"Dàn ý bốn đoạn", "reading", nullptr,
                      "Mở bài: nhắc lại đề và nêu quan điểm.\n"
                      "Thân bài 1 và 2: mỗi đoạn một ý chính, có ví dụ.\n"
                      "Kết bài: tóm tắt, không thêm ý mới.",
                      nullptr},
                     {"Câu chủ đề hay", "video", "https://learnenglish.britishcouncil.org/skills/writing",
                      nullptr, nullptr},
                 }},
                {"Mạch lạc và từ nối",
                 0,
                 {
                     {"Từ vựng: từ nối", "vocab", nullptr, "Những từ nối giúp bài viết mạch lạc.",
                      "furthermore=hơn nữa\nnevertheless=tuy nhiên\nconsequently=do đó\nwhereas=trong khi"},
                     {"Bài kiểm tra từ nối", "quiz", nullptr, nullptr,
                      R"json([
  {"kind": "mcq", "prompt": "Chọn từ nối chỉ kết quả.", "options": ["whereas", "consequently", "although"],
   "answer": 1, "points": 1},
  {"kind": "open", "prompt": "Viết một câu chủ đề về lợi ích của việc đọc sách.",
   "keywords": ["reading", "benefit"], "minWords": 8, "points": 2}
])json"},
                 }},
            },
            {},
        },
    };
    // As with the authors, the nested vectors are built once and then shared read-only. The
    // comment positions above rely on the chapter and lesson order given here, so reordering a
    // chapter's lessons moves the comments attached to them.
    return seeds;
}

} // namespace orvi::devserver
