#ifndef STORERESULT_H
#define STORERESULT_H

#include <QString>

// The outcome of one file operation of the store: success, or the reason it failed, in
// words that the window can show the user as they are ("No space left on device").
class StoreResult
{
public:
    static StoreResult success() { return StoreResult(); }
    static StoreResult failure(const QString &reason) { return StoreResult(reason); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Empty on success.
    QString reason() const { return m_reason; }

private:
    StoreResult() = default;
    explicit StoreResult(const QString &reason)
        : m_ok(false)
        , m_reason(reason)
    {
    }

    bool m_ok = true;
    QString m_reason;
};

#endif // STORERESULT_H
