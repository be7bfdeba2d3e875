/*
 * Turns an error number into a fixed Russian sentence by searching a constant table from top to
 * bottom. The first row whose number equals the code gives the text, and a code that no row holds
 * gets a general phrase with the number itself. The function keeps no state and does not read
 * errno, so the caller passes the value it has saved, and calls on several threads do not disturb
 * each other.
 */
#include <cerrno>

#include "platform/core/system_reason.h"
#include "platform/core/text.h"

namespace tillon {

// The tills' systems tell their reasons in Russian, and so do we: the C library's own texts are in
// the language of the process's locale, which no result here depends on.
QString SystemReason(int code) {
  // The rows hold views of string literals, so nothing is allocated until the matching one is
  // copied out. Numbers are written as the platform's macros because their values differ between
  // systems. An alias needs no row of its own: EWOULDBLOCK, which equals EAGAIN on Linux, finds
  // the same text. If a number stood here twice, the upper row would win.
  static constexpr std::pair<int, QStringView> kReasons[] = {
      {EPERM, u"Операция не позволена"},
      {ENOENT, u"Нет такого файла или каталога"},
      {ESRCH, u"Нет такого процесса"},
      {EINTR, u"Системный вызов прерван"},
      {EIO, u"Ошибка ввода-вывода"},
      {ENXIO, u"Нет такого устройства или адреса"},
      {E2BIG, u"Слишком длинный список аргументов"},
      {ENOEXEC, u"Неверный формат исполняемого файла"},
      {EBADF, u"Неверный дескриптор файла"},
      {ECHILD, u"Нет дочерних процессов"},
      {EAGAIN, u"Ресурс временно недоступен"},
      {ENOMEM, u"Недостаточно памяти"},
      {EACCES, u"Отказано в доступе"},
      {EBUSY, u"Устройство или ресурс занято"},
      {EEXIST, u"Файл уже существует"},
      {EXDEV, u"Ссылка между разными устройствами"},
      {ENODEV, u"Нет такого устройства"},
      {ENOTDIR, u"Это не каталог"},
      {EISDIR, u"Это каталог"},
      {EINVAL, u"Недопустимый аргумент"},
      {ENFILE, u"Слишком много открытых файлов в системе"},
      {EMFILE, u"Слишком много открытых файлов"},
      {ENOTTY, u"Устройство не поддерживает эту операцию"},
      {ETXTBSY, u"Исполняемый файл занят"},
      {EFBIG, u"Файл слишком велик"},
      {ENOSPC, u"На устройстве не осталось места"},
      {ESPIPE, u"Недопустимое смещение"},
      {EROFS, u"Файловая система только для чтения"},
      {EMLINK, u"Слишком много ссылок"},
      {EPIPE, u"Канал закрыт"},
      {ERANGE, u"Результат вне допустимого диапазона"},
      {EDEADLK, u"Предотвращена взаимная блокировка"},
      {ENAMETOOLONG, u"Слишком длинное имя файла"},
      {ENOLCK, u"Нет свободных блокировок"},
      {ENOSYS, u"Функция не реализована"},
      {ENOTEMPTY, u"Каталог не пуст"},
      {ELOOP, u"Слишком много уровней символьных ссылок"},
      {EPROTO, u"Ошибка протокола"},
      {EOVERFLOW, u"Значение слишком велико для типа данных"},
      {EILSEQ, u"Недопустимая последовательность байтов"},
      {ENOTSOCK, u"Это не сокет"},
      {EMSGSIZE, u"Слишком длинное сообщение"},
      {EPROTONOSUPPORT, u"Протокол не поддерживается"},
      {EOPNOTSUPP, u"Операция не поддерживается"},
      {EAFNOSUPPORT, u"Семейство адресов не поддерживается"},
      {EADDRINUSE, u"Адрес уже используется"},
      {EADDRNOTAVAIL, u"Адрес недоступен"},
      {ENETDOWN, u"Сеть не работает"},
      {ENETUNREACH, u"Сеть недоступна"},
      {ENETRESET, u"Соединение сброшено сетью"},
      {ECONNABORTED, u"Соединение прервано"},
      {ECONNRESET, u"Соединение сброшено другой стороной"},
      {ENOBUFS, u"Нет места в буфере"},
      {EISCONN, u"Соединение уже установлено"},
      {ENOTCONN, u"Соединение не установлено"},
      {ETIMEDOUT, u"Время ожидания соединения истекло"},
      {ECONNREFUSED, u"В соединении отказано"},
      {EHOSTDOWN, u"Узел не отвечает"},
      {EHOSTUNREACH, u"Нет маршрута до узла"},
      {EALREADY, u"Операция уже выполняется"},
      {EINPROGRESS, u"Операция выполняется"},
      {ECANCELED, u"Операция отменена"},
      {EDQUOT, u"Превышена дисковая квота"},
  };
  for (const auto& [number, reason] : kReasons) {
    // The match is exact, sign included: a negated code such as -ENOENT finds no row.
    if (number == code) return reason.toString();
  }
  // Zero has no row either, so SystemReason(0) gives "Системная ошибка 0" and no word of success.
  return u"Системная ошибка "_s + QString::number(code);
}

}  // namespace tillon
