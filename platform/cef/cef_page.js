// The page's own objects in every page context (ES5): window, document with the elements of the markup that
// carry an id, events, console, timers, location. `host` is the renderer side; what a page changes that the
// browser shows (title, body colour and cursor, tooltip) goes there, merged until the end of the turn.
(function (g, host, data) {
    function report(x) {
        host.error(x && x.message !== undefined ? String(x.message) : String(x));
    }

    function Event(type, init) {
        this.type = String(type);
        this.bubbles = !!(init && init.bubbles);
        this.defaultPrevented = false;
        this.target = null;
        this.currentTarget = null;
        this.timeStamp = new Date().getTime();
        this.__stopped = false;
    }
    Event.prototype.preventDefault = function () { this.defaultPrevented = true; };
    Event.prototype.stopPropagation = function () { this.__stopped = true; };
    Event.prototype.stopImmediatePropagation = function () { this.__stopped = true; };

    var targetMethods = {
        addEventListener: function (type, fn) {
            if (typeof fn !== 'function') return;
            var l = this.__listeners[type] || (this.__listeners[type] = []);
            if (l.indexOf(fn) < 0) l.push(fn);
        },
        removeEventListener: function (type, fn) {
            var l = this.__listeners[type];
            if (!l) return;
            var i = l.indexOf(fn);
            if (i >= 0) l.splice(i, 1);
        },
        __fire: function (e) {
            e.currentTarget = this;
            var l = (this.__listeners[e.type] || []).slice();
            for (var i = 0; i < l.length; i++) {
                try { l[i].call(this, e); } catch (x) { report(x); }
            }
            var h = this['on' + e.type];
            if (typeof h === 'function') {
                try { if (h.call(this, e) === false) e.defaultPrevented = true; } catch (x) { report(x); }
            }
        },
        dispatchEvent: function (e) {
            e.target = this;
            var path = [this], p = this.parentNode;
            while (p) { path.push(p); p = p.parentNode; }
            if (path[path.length - 1] === document) path.push(g);
            for (var i = 0; i < path.length && !e.__stopped; i++) {
                path[i].__fire(e);
                if (!e.bubbles) break;
            }
            return !e.defaultPrevented;
        }
    };
    function makeTarget(o) {
        o.__listeners = {};
        for (var k in targetMethods) o[k] = targetMethods[k];
        return o;
    }

    var hovering = false, shownTooltip = '';
    function tooltip(text) {
        if (text !== shownTooltip) { shownTooltip = text; host.tooltip(text); }
    }

    var ids = {};
    function Style(owner) {
        var values = {};
        var self = this;
        function shown(name, css) {
            Object.defineProperty(self, name, {
                enumerable: true,
                get: function () { return values[name] || ''; },
                set: function (v) {
                    values[name] = String(v);
                    if (owner === document.body) host.style(css, values[name]);
                }
            });
        }
        shown('backgroundColor', 'background-color');
        shown('background', 'background');
        shown('cursor', 'cursor');
        this.__init = function (name, v) { values[name] = String(v); };
        this.setProperty = function (name, v) {
            var camel = String(name).replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); });
            this[camel] = v;
        };
        this.getPropertyValue = function (name) {
            var camel = String(name).replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); });
            return this[camel] || '';
        };
    }

    function Element(tag, attrs) {
        makeTarget(this);
        attrs = attrs || {};
        this.tagName = this.nodeName = String(tag).toUpperCase();
        this.children = this.childNodes = [];
        this.parentNode = null;
        this.__attrs = {};
        this.style = new Style(this);
        this.value = attrs.value || '';
        this.textContent = this.innerText = this.innerHTML = attrs.__text || '';
        var title = attrs.title || '', self = this, id = attrs.id || '';
        Object.defineProperty(this, 'title', {
            enumerable: true,
            get: function () { return title; },
            set: function (v) {
                title = String(v);
                if (hovering && self === document.body) tooltip(title);
            }
        });
        Object.defineProperty(this, 'id', {
            enumerable: true,
            get: function () { return id; },
            set: function (v) {
                if (ids[id] === self) delete ids[id];
                id = String(v);
                if (id) ids[id] = self;
            }
        });
        for (var k in attrs) {
            if (k === '__text') continue;
            this.__attrs[k] = attrs[k];
            if (k.substr(0, 2) === 'on') {
                try { this[k] = new Function('event', attrs[k]); } catch (x) { report(x); }
            }
        }
        if (id) ids[id] = this;
    }
    Element.prototype.getAttribute = function (name) {
        name = String(name).toLowerCase();
        if (name === 'title') return this.title;
        if (name === 'id') return this.id;
        return this.__attrs.hasOwnProperty(name) ? this.__attrs[name] : null;
    };
    Element.prototype.setAttribute = function (name, v) {
        name = String(name).toLowerCase();
        if (name === 'title') this.title = v;
        else if (name === 'id') this.id = v;
        else this.__attrs[name] = String(v);
    };
    Element.prototype.hasAttribute = function (name) { return this.getAttribute(name) !== null; };
    Element.prototype.appendChild = function (child) {
        if (child.parentNode) child.parentNode.removeChild(child);
        this.children.push(child);
        child.parentNode = this;
        return child;
    };
    Element.prototype.removeChild = function (child) {
        var i = this.children.indexOf(child);
        if (i >= 0) { this.children.splice(i, 1); child.parentNode = null; }
        return child;
    };
    Element.prototype.click = function () {
        var e = new Event('click', { bubbles: true });
        this.dispatchEvent(e);
    };
    function editable(el) {
        if (!el) return false;
        if (el.tagName === 'TEXTAREA') return true;
        if (el.tagName === 'INPUT') {
            var t = (el.__attrs.type || 'text').toLowerCase();
            return ['button', 'checkbox', 'radio', 'submit', 'reset', 'image', 'file', 'hidden'].indexOf(t) < 0;
        }
        return el.__attrs.contenteditable === '' || el.__attrs.contenteditable === 'true';
    }
    var focused = null;
    Element.prototype.focus = function () {
        focused = this;
        host.focus(this.tagName, editable(this));
    };
    Element.prototype.blur = function () {
        if (focused !== this) return;
        focused = null;
        host.focus('', false);
    };

    var document = makeTarget({});
    g.document = document;
    var title = data.title;
    Object.defineProperty(document, 'title', {
        enumerable: true,
        get: function () { return title; },
        set: function (v) { title = String(v); host.title(title); }
    });
    document.readyState = 'loading';
    document.documentElement = new Element('html', {});
    document.head = new Element('head', {});
    document.body = new Element('body', data.body);
    document.documentElement.appendChild(document.head);
    document.documentElement.appendChild(document.body);
    document.documentElement.parentNode = document;
    for (var i = 0; i < data.elements.length; i++) {
        var e = data.elements[i];
        document.body.appendChild(new Element(e.tag, e.attrs));
    }
    for (var s in data.bodyStyle) document.body.style.__init(s, data.bodyStyle[s]);
    document.getElementById = function (id) { return ids.hasOwnProperty(id) ? ids[id] : null; };
    document.createElement = function (tag) { return new Element(tag, {}); };
    document.createEvent = function () { return new Event(''); };
    Object.defineProperty(document, 'activeElement', { get: function () { return focused || document.body; } });

    var url;
    var location = {
        // A navigation within the document (another fragment) gives the document its new address at once.
        assign: function (u) {
            var now = host.navigate(String(u));
            if (now && now !== 'refused') setAddress(now);
        },
        reload: function () { host.navigate(url, 'reload'); },
        toString: function () { return url; }
    };
    location.replace = location.assign;
    function setAddress(u) {
        url = u;
        var m = /^([a-z][a-z0-9+.-]*:)(?:\/\/([^\/?#]*))?([^?#]*)(\?[^#]*)?(#.*)?$/i.exec(url) || [];
        var hostPart = m[2] || '', at = hostPart.lastIndexOf('@');
        if (at >= 0) hostPart = hostPart.substr(at + 1);
        location.href = url;
        location.protocol = m[1] || '';
        location.host = hostPart;
        location.hostname = hostPart.replace(/:\d+$/, '');
        location.port = (/:(\d+)$/.exec(hostPart) || [])[1] || '';
        location.pathname = m[3] || '';
        location.search = m[4] || '';
        location.hash = m[5] || '';
        location.origin = (m[1] === 'http:' || m[1] === 'https:') ? m[1] + '//' + hostPart : 'null';
        document.URL = url;
    }
    setAddress(data.url);
    g.location = document.location = location;

    makeTarget(g);
    g.window = g.self = g.top = g.parent = g;
    g.Event = Event;
    g.navigator = { userAgent: 'Mozilla/5.0 (Windows NT 6.1) CefStandin', language: 'zh-CN', platform: 'Win32' };
    g.open = function (u) { host.open(String(u)); return null; };
    g.alert = function (text) { host.console('alert: ' + text); };
    function line(args) {
        var parts = [];
        for (var i = 0; i < args.length; i++) parts.push(String(args[i]));
        return parts.join(' ');
    }
    g.console = {
        log: function () { host.console(line(arguments)); },
        info: function () { host.console(line(arguments)); },
        debug: function () { host.console(line(arguments)); },
        warn: function () { host.console(line(arguments)); },
        error: function () { host.console(line(arguments)); }
    };

    var timers = {}, nextTimer = 1;
    function addTimer(fn, ms, args, repeat) {
        var id = nextTimer++;
        ms = Math.max(0, +ms || 0);
        timers[id] = { fn: fn, args: args, repeat: repeat, ms: ms };
        host.timer(id, ms);
        return id;
    }
    g.setTimeout = function (fn, ms) { return addTimer(fn, ms, Array.prototype.slice.call(arguments, 2), false); };
    g.setInterval = function (fn, ms) { return addTimer(fn, ms, Array.prototype.slice.call(arguments, 2), true); };
    g.clearTimeout = g.clearInterval = function (id) { delete timers[id]; };

    function runTimer(id) {
        var t = timers[id];
        if (!t) return;
        if (t.repeat) host.timer(id, Math.max(4, t.ms));
        else delete timers[id];
        try {
            if (typeof t.fn === 'function') t.fn.apply(g, t.args);
            else (0, eval)(String(t.fn));
        } catch (x) { report(x); }
    }

    function input(type, x, y, button, key, dx, dy) {
        if (type === 'focus' || type === 'blur') {
            var f = new Event(type);
            f.target = g;
            g.__fire(f);
            return;
        }
        if (type === 'mouseleave') {
            hovering = false;
            tooltip('');
        }
        var keyed = type === 'keydown' || type === 'keyup' || type === 'keypress';
        var target = keyed ? (focused || document.body) : document.body;
        var e = new Event(type, { bubbles: true });
        e.clientX = e.pageX = e.screenX = e.x = x || 0;
        e.clientY = e.pageY = e.screenY = e.y = y || 0;
        e.button = button || 0;
        e.keyCode = e.which = key || 0;
        e.deltaX = dx || 0;
        e.deltaY = dy || 0;
        target.dispatchEvent(e);
        if (type === 'mousemove') {
            hovering = true;
            tooltip(document.body.title);
        }
    }

    function ready() {
        document.readyState = 'interactive';
        document.__fire(new Event('DOMContentLoaded'));
        document.readyState = 'complete';
        var e = new Event('load');
        e.target = document;
        g.__fire(e);
    }

    if (document.body.__attrs.onload) {
        try { g.onload = new Function('event', document.body.__attrs.onload); } catch (x) { report(x); }
        document.body.onload = null;
    }
    // WebSocket (ws:// only): text messages both ways, the closing handshake from either side.
    var sockets = {};
    function WebSocket(u) {
        makeTarget(this);
        this.url = String(u);
        this.readyState = 0;
        this.protocol = this.extensions = '';
        this.bufferedAmount = 0;
        this.binaryType = 'blob';
        this.__id = host.wsopen(this.url);
        sockets[this.__id] = this;
    }
    WebSocket.CONNECTING = WebSocket.prototype.CONNECTING = 0;
    WebSocket.OPEN = WebSocket.prototype.OPEN = 1;
    WebSocket.CLOSING = WebSocket.prototype.CLOSING = 2;
    WebSocket.CLOSED = WebSocket.prototype.CLOSED = 3;
    WebSocket.prototype.send = function (text) {
        if (this.readyState === 0) throw new Error('InvalidStateError: the socket is still connecting');
        if (this.readyState === 1) host.wssend(this.__id, String(text));
    };
    WebSocket.prototype.close = function (code, reason) {
        if (this.readyState >= 2) return;
        // Closed while still connecting: the connection is abandoned, without a closing handshake.
        var abandon = this.readyState === 0;
        this.readyState = 2;
        host.wsclose(this.__id, abandon ? -1 : code === undefined ? 1000 : +code,
                     reason === undefined ? '' : String(reason));
    };
    g.WebSocket = WebSocket;
    // XMLHttpRequest: synchronous GETs of web addresses only; the page's script waits for the answer.
    function XMLHttpRequest() {
        this.readyState = 0;
        this.status = 0;
        this.responseText = '';
    }
    XMLHttpRequest.prototype.open = function (method, u, async) {
        if (async !== false) throw new Error('NotSupportedError: only synchronous requests');
        this.__url = String(u);
        this.readyState = 1;
    };
    XMLHttpRequest.prototype.send = function () {
        var r = JSON.parse(host.xhr(this.__url));
        this.readyState = 4;
        if (!r.ok) throw new Error('NetworkError: the request failed');
        this.status = r.status;
        this.responseText = r.body;
    };
    g.XMLHttpRequest = XMLHttpRequest;
    host.wsbind(function (id, type, text, code, clean) {
        var socket = sockets[id];
        if (!socket) return;
        var e = new Event(type);
        e.target = socket;
        if (type === 'open') {
            if (socket.readyState !== 0) return; // abandoned while connecting
            socket.readyState = 1;
        }
        else if (type === 'message') e.data = text;
        else if (type === 'close') {
            socket.readyState = 3;
            delete sockets[id];
            e.code = code;
            e.reason = text;
            e.wasClean = clean;
        }
        socket.__fire(e);
    });

    host.bind(runTimer, input, ready);
})(this, __cefHost, JSON.parse(__cefData));
delete this.__cefHost;
delete this.__cefData;
