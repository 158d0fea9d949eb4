// The chat with the largest reply the assistant keeps (a body of 1 MiB, the transport's cap):
// the time from the send until the reply's row is laid out and the window painted, and then
// each resize of the window (laid out again and painted), on the real chat view over a
// transport that answers at once. Beside each, the bound it is held against in the same run:
// a plain QPlainTextEdit of the same width showing the same text. The goal is the chat within
// 2x of the plain editor for both. After the library's own report the program prints the
// medians and their ratios, measured alternately in the same run.

#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Assistant/AssistantView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace overbrow;

namespace {

constexpr std::size_t kBodyCap = 1048576;
const QSize kWindow(560, 640);
const int kNarrowest = 440;

// A reply as a model writes one: paragraphs of prose with the odd accent, dash and emoji,
// lists, and indented code, up to what fits in the body cap once it is JSON.
QString replyText() {
    const char *const words[] = {"the",   "flaky",    "test",  "reads",   "wall",  "clock", "café",
                                 "after", "midnight", "so",    "a",       "retry", "hides", "it",
                                 "—",     "“quoted”", "value", "returns", "and",   "then"};
    const std::size_t count = std::size(words);
    QString text;
    qsizetype bytes = 200; // the JSON around the text
    std::size_t next = 0;
    const auto word = [&] { return QString::fromUtf8(words[next++ % count]); };
    for (int block = 0;; ++block) {
        QString part;
        if (block % 5 == 3) {
            for (int line = 0; line < 10; ++line) {
                part += QString(4 * (1 + line % 3), u' ');
                for (int w = 0; w < 5; ++w)
                    part += word() + (w % 2 ? QStringLiteral("(x);") : QStringLiteral(" "));
                part += u'\n';
            }
        } else if (block % 5 == 1) {
            for (int item = 0; item < 4; ++item) {
                part += QStringLiteral("- ");
                for (int w = 0; w < 9; ++w)
                    part += word() + u' ';
                part += u'\n';
            }
        } else {
            const int length = 30 + int(next % 90);
            for (int w = 0; w < length; ++w)
                part += word() + u' ';
            if (block % 20 == 0)
                part += QString::fromUtf8("\xF0\x9F\x95\x9B done");
            part += u'\n';
        }
        part += u'\n';
        // A line feed takes two bytes in JSON.
        bytes += part.toUtf8().size() + part.count(u'\n');
        if (bytes > qsizetype(kBodyCap))
            break;
        text += part;
    }
    return text;
}

QByteArray replyBody(const QString &text) {
    return QByteArray::fromStdString(
        tarnwick::JSONValue::object(
            {{"model", "stand-in-model"},
             {"choices", tarnwick::JSONValue::array({tarnwick::JSONValue::object(
                             {{"message", tarnwick::JSONValue::object(
                                              {{"content", text.toStdString()}})}})})}})
            .canonical());
}

class OneKey : public AssistantKeyStoring {
public:
    QCoro::Task<std::expected<void, AssistantFailure>> setKey(QString,
                                                              AssistantProviderID) override {
        co_return std::expected<void, AssistantFailure>();
    }
    QCoro::Task<std::expected<void, AssistantFailure>> clearKey(AssistantProviderID) override {
        co_return std::expected<void, AssistantFailure>();
    }
    bool hasKey(AssistantProviderID) const override { return true; }
    QCoro::Task<std::optional<QString>> key(AssistantProviderID) const override {
        co_return QStringLiteral("sk-bench");
    }
};

class AtOnce : public AssistantTransport {
public:
    explicit AtOnce(QByteArray body) : body_(std::move(body)) {}
    QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
    send(AssistantHTTPExchange) override {
        co_return AssistantHTTPResponse{200, body_};
    }

private:
    QByteArray body_;
};

void settle(QWidget *window) {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    benchmark::DoNotOptimize(window->grab());
}

struct Reply {
    QString text = replyText();
    QByteArray body = replyBody(text);
};

const Reply &reply() {
    static const Reply *r = new Reply;
    return *r;
}

// A chat on screen with nothing sent yet.
struct Chat {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AssistantView *view = nullptr;

    Chat() {
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new AssistantView(AssistantServices{AssistantConfigStore(UserDefaults::standard()),
                                                   std::make_shared<OneKey>(),
                                                   std::make_shared<AtOnce>(reply().body)});
        column->addWidget(view);
        window->resize(kWindow);
        window->show();
        settle(window.get());
        view->model()->setDraft(QStringLiteral("Why is the test flaky?"));
        if (!view->model()->readiness().isReady()) {
            std::fprintf(stderr, "the chat is not ready to send\n");
            std::exit(1);
        }
    }
    // From the send until the reply is shown.
    void send() {
        view->model()->sendDraft();
        while (view->messageRows().size() < 2)
            QCoreApplication::processEvents();
        settle(window.get());
    }
};

struct Plain {
    std::unique_ptr<QPlainTextEdit> edit = std::make_unique<QPlainTextEdit>();

    Plain() {
        edit->setReadOnly(true);
        edit->setFont(Look::sans(13));
        edit->resize(kWindow);
        edit->show();
        settle(edit.get());
    }
    void show() {
        edit->setPlainText(reply().text);
        settle(edit.get());
    }
};

// A width of its own for each resize, as a window's edge dragged by the user gives: none of
// the last several comes again.
int widthOf(int round) {
    return kNarrowest + (round * 37) % (kWindow.width() - kNarrowest);
}

void resize(QWidget *window, int round) {
    window->resize(widthOf(round), kWindow.height());
    settle(window);
}

template <typename Make, typename Timed> double timedOnFresh(const Make &make, const Timed &timed) {
    auto subject = make();
    const auto begin = std::chrono::steady_clock::now();
    timed(*subject);
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - begin;
    return spent.count();
}

double chatAppears() {
    return timedOnFresh([] { return std::make_unique<Chat>(); }, [](Chat &chat) { chat.send(); });
}
double plainAppears() {
    return timedOnFresh([] { return std::make_unique<Plain>(); },
                        [](Plain &plain) { plain.show(); });
}

// The time of one resize, to the width of the round.
double resizeOnce(QWidget *window, int &round) {
    const auto begin = std::chrono::steady_clock::now();
    resize(window, ++round);
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - begin;
    return spent.count();
}

void chatAppear(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(chatAppears() / 1000);
}
BENCHMARK(chatAppear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void plainAppear(benchmark::State &state) {
    for (auto _ : state)
        state.SetIterationTime(plainAppears() / 1000);
}
BENCHMARK(plainAppear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void chatResize(benchmark::State &state) {
    Chat chat;
    chat.send();
    int round = 0;
    for (auto _ : state)
        state.SetIterationTime(resizeOnce(chat.window.get(), round) / 1000);
}
BENCHMARK(chatResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void plainResize(benchmark::State &state) {
    Plain plain;
    plain.show();
    int round = 0;
    for (auto _ : state)
        state.SetIterationTime(resizeOnce(plain.edit.get(), round) / 1000);
}
BENCHMARK(plainResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // No real home, preferences or display.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform says at every resize that it keeps no size hints.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && !text.contains(u"propagateSizeHints"))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> chat, plain, chatResizes, plainResizes;
    for (int round = 0; round < 7; ++round) {
        chat.push_back(chatAppears());
        plain.push_back(plainAppears());
    }
    {
        Chat shown;
        shown.send();
        Plain edit;
        edit.show();
        int chatRound = 0;
        int plainRound = 0;
        for (int round = 0; round < 15; ++round) {
            chatResizes.push_back(resizeOnce(shown.window.get(), chatRound));
            plainResizes.push_back(resizeOnce(edit.edit.get(), plainRound));
        }
    }
    const double appear = median(chat) / median(plain);
    const double relayout = median(chatResizes) / median(plainResizes);
    std::printf("reply of %lld characters (%lld bytes of JSON)\n",
                static_cast<long long>(reply().text.size()),
                static_cast<long long>(reply().body.size()));
    std::printf("chat reply appears: %.1f ms; plain text edit: %.1f ms; ratio %.2f (goal at most "
                "2.00)\n",
                median(chat), median(plain), appear);
    std::printf("chat resize: %.1f ms; plain text edit: %.1f ms; ratio %.2f (goal at most 2.00)\n",
                median(chatResizes), median(plainResizes), relayout);
    return 0;
}
