#pragma once

#include <QFrame>
#include <array>

class QLineEdit;

// Entry of a dotted IPv4 address in four boxes of 0-255. It reads "0.0.0.0" while empty, and
// blank boxes of a partly filled address read as 0. Text set with leading zeros
// ("192.168.001.010") is decimal, as the settings file writes addresses that way.
class IpAddressEdit : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Always four decimal octets separated by dots.
    QString text() const;
    // Anything but four dotted groups of digits clears the entry; octets above 255 become 255.
    void setText(const QString& text);
    void clear();
    bool isBlank() const;

    QLineEdit* octet(int i) const { return m_octets[i]; }

signals:
    void textEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void clampOctet(int i);
    std::array<QLineEdit*, 4> m_octets{};
};
