# Draws the story comics' art (run from this folder): python3 generate_story_art.py
import math
INK="#3B2314"; CREAM="#FFF4DE"; PAPER="#F7E3C0"; SHADE="#E8C999"; TAN="#FF8A3D"; TANL="#FFB27A"; TAND="#C2541F"
SUN="#FFC93C"; SUNL="#FFE08A"; BERRY="#E5484D"; LEAF="#58B368"; LEAFD="#2F7A3E"; SKY="#5BB6E8"; SKYL="#B8E4FA"; SKYD="#2E7BB0"
PLUM="#7A4E9C"; STONE="#BFAE9C"; STONED="#8C7B6B"; WHITE="#FFFFFF"; COCOA="#2B1B17"; COCOAL="#4A2E23"; INKSOFT="#6B4A33"
def svg(name,w,h,body):
    open(name+".svg","w").write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')
S=f'stroke="{INK}" stroke-width="10" stroke-linejoin="round" stroke-linecap="round"'
def cat(fur, belly, eyes="happy", extra="", mouth="smile", stripes=None, tail=True, back=""):
    b=[back] if back else []
    if tail: b.append(f'<path d="M430 600 C560 590 590 470 530 400" fill="none" stroke="{INK}" stroke-width="54" stroke-linecap="round"/><path d="M430 600 C560 590 590 470 530 400" fill="none" stroke="{fur}" stroke-width="34" stroke-linecap="round"/>')
    b.append(f'<ellipse cx="300" cy="520" rx="190" ry="160" fill="{fur}" {S}/>')
    b.append(f'<ellipse cx="300" cy="560" rx="100" ry="100" fill="{belly}"/>')
    b.append(f'<ellipse cx="220" cy="660" rx="60" ry="32" fill="{fur}" {S}/><ellipse cx="380" cy="660" rx="60" ry="32" fill="{fur}" {S}/>')
    b.append(f'<path d="M130 220 L150 60 L260 150 Z" fill="{fur}" {S}/><path d="M470 220 L450 60 L340 150 Z" fill="{fur}" {S}/>')
    inner = TANL if fur!=TANL else CREAM
    b.append(f'<path d="M160 180 L168 105 L225 150 Z" fill="{inner}"/><path d="M440 180 L432 105 L375 150 Z" fill="{inner}"/>')
    b.append(f'<ellipse cx="300" cy="270" rx="200" ry="165" fill="{fur}" {S}/>')
    if stripes: b.append(f'<g fill="none" stroke="{stripes}" stroke-width="14" stroke-linecap="round"><path d="M270 120 L275 170"/><path d="M300 112 L300 168"/><path d="M330 120 L325 170"/><path d="M120 520 L170 530"/><path d="M480 520 L430 530"/></g>')
    if eyes=="happy":
        b.append(f'<path d="M200 265 Q230 230 260 265" fill="none" {S} stroke-width="14"/><path d="M340 265 Q370 230 400 265" fill="none" {S} stroke-width="14"/>')
    elif eyes=="wide":
        b.append(f'<circle cx="230" cy="255" r="42" fill="{WHITE}" {S}/><circle cx="370" cy="255" r="42" fill="{WHITE}" {S}/><circle cx="235" cy="262" r="18" fill="{INK}"/><circle cx="365" cy="262" r="18" fill="{INK}"/>')
    elif eyes=="grumpy":
        b.append(f'<ellipse cx="230" cy="265" rx="34" ry="24" fill="{SUN}" {S}/><ellipse cx="370" cy="265" rx="34" ry="24" fill="{SUN}" {S}/><rect x="224" y="248" width="12" height="34" rx="6" fill="{INK}"/><rect x="364" y="248" width="12" height="34" rx="6" fill="{INK}"/><path d="M185 225 L265 245" {S} stroke-width="16"/><path d="M415 225 L335 245" {S} stroke-width="16"/>')
    elif eyes=="sly":
        b.append(f'<path d="M190 255 Q230 285 270 255 Z" fill="{SUN}" {S}/><path d="M330 255 Q370 285 410 255 Z" fill="{SUN}" {S}/><path d="M180 230 L270 250" {S} stroke-width="16"/><path d="M420 230 L330 250" {S} stroke-width="16"/>')
    elif eyes=="x":
        b.append(f'<g {S} stroke-width="14"><path d="M205 235 L255 285"/><path d="M255 235 L205 285"/><path d="M345 235 L395 285"/><path d="M395 235 L345 285"/></g>')
    elif eyes=="sick":
        b.append(f'<path d="M200 270 Q230 250 260 270" fill="none" {S} stroke-width="14"/><path d="M340 270 Q370 250 400 270" fill="none" {S} stroke-width="14"/><ellipse cx="300" cy="250" rx="140" ry="20" fill="{LEAF}" opacity="0.35"/>')
    b.append(f'<path d="M285 300 L315 300 L300 318 Z" fill="{BERRY}" {S} stroke-width="6"/>')
    if mouth=="smile": b.append(f'<path d="M255 335 Q280 360 300 335 Q320 360 345 335" fill="none" {S} stroke-width="9"/>')
    elif mouth=="open": b.append(f'<path d="M260 335 Q300 410 340 335 Z" fill="{BERRY}" {S} stroke-width="9"/>')
    elif mouth=="frown": b.append(f'<path d="M255 360 Q300 325 345 360" fill="none" {S} stroke-width="9"/>')
    elif mouth=="fang": b.append(f'<path d="M250 335 Q300 365 350 335" fill="none" {S} stroke-width="9"/><path d="M268 343 L276 372 L286 348 Z" fill="{WHITE}" {S} stroke-width="5"/><path d="M332 343 L324 372 L314 348 Z" fill="{WHITE}" {S} stroke-width="5"/>')
    b.append(f'<g stroke="{INK}" stroke-width="6" stroke-linecap="round"><path d="M180 310 L90 295"/><path d="M180 330 L95 345"/><path d="M420 310 L510 295"/><path d="M420 330 L505 345"/></g>')
    b.append(extra)
    return "\n".join(b)
svg("cat-hero",600,700,cat(TAN,CREAM,"happy",stripes=TAND))
svg("cat-hero-shock",600,700,cat(TAN,CREAM,"wide",mouth="open",stripes=TAND,extra=f'<path d="M520 120 Q540 170 520 190 Q500 170 520 120 Z" fill="{SKY}" {S} stroke-width="6"/>'))
svg("cat-hero-brave",600,700,cat(TAN,CREAM,"sly",mouth="smile",stripes=TAND,extra=f'<path d="M110 170 Q300 90 490 170 L480 200 Q300 130 120 200 Z" fill="{BERRY}" {S}/><path d="M480 185 L570 150 L560 215 Z" fill="{BERRY}" {S}/>'))
svg("cat-count",600,700,cat(PLUM,"#B894D6","sly",mouth="fang",back=f'<path d="M90 420 Q300 360 510 420 L560 690 L40 690 Z" fill="{BERRY}" {S}/>',extra=f'<path d="M180 120 L200 40 L250 95 L300 30 L350 95 L400 40 L420 120 Z" fill="{SUN}" {S}/><circle cx="300" cy="420" r="26" fill="{SUN}" {S}/>'))
svg("cat-sipapi",600,700,cat(STONE,CREAM,"grumpy",mouth="frown",stripes=STONED,extra=f'<path d="M240 360 Q300 470 360 360 Q330 400 300 380 Q270 400 240 360 Z" fill="{WHITE}" {S} stroke-width="7"/>'))
svg("cat-zombie",600,700,cat("#8FC98A","#CFE8C3","x",mouth="fang",extra=f'<g fill="none" stroke="{LEAFD}" stroke-width="8"><path d="M150 500 L200 470 L230 510"/><path d="M380 560 L420 590"/></g><path d="M120 440 L40 400" {S} stroke-width="40"/><path d="M120 440 L40 400" stroke="#8FC98A" stroke-width="24" stroke-linecap="round"/>'))
svg("cat-sick",600,700,cat("#F0C9A0",CREAM,"sick",mouth="frown",stripes=TAND,extra=f'<rect x="330" y="330" width="150" height="26" rx="13" fill="{WHITE}" {S} stroke-width="7" transform="rotate(-20 330 343)"/><circle cx="470" cy="302" r="16" fill="{BERRY}" {S} stroke-width="6"/><g fill="{LEAF}" opacity="0.8"><circle cx="210" cy="200" r="14"/><circle cx="390" cy="190" r="12"/><circle cx="330" cy="420" r="10"/></g>'))
svg("trout",700,420,f'''<path d="M560 210 L690 100 L670 210 L690 320 Z" fill="{SKY}" {S}/>
<ellipse cx="330" cy="210" rx="280" ry="140" fill="{SKYL}" {S}/>
<path d="M80 230 Q330 330 600 230 Q330 320 80 230 Z" fill="{CREAM}"/>
<g fill="{SKYD}" opacity="0.6"><circle cx="300" cy="150" r="14"/><circle cx="360" cy="120" r="10"/><circle cx="420" cy="160" r="12"/><circle cx="250" cy="110" r="9"/></g>
<path d="M300 70 Q360 20 420 75" fill="{SKY}" {S}/>
<circle cx="140" cy="180" r="34" fill="{WHITE}" {S}/><circle cx="132" cy="184" r="14" fill="{INK}"/>
<path d="M60 240 Q90 260 120 240" fill="none" {S} stroke-width="8"/>''')
DOTS="".join('<circle cx="%d" cy="%d" r="9"/>' % (60+(i%14)*75+(37 if (i//14)%2 else 0), 60+(i//14)*75) for i in range(14*12) if 60+(i%14)*75+(37 if (i//14)%2 else 0) < 1020)
def bg(name, sky1, ground, extra):
    svg(name,1080,1920,f'''<rect width="1080" height="1920" fill="{COCOA}"/>
<rect x="30" y="30" width="1020" height="1860" rx="18" fill="{sky1}"/>
<g fill="{WHITE}" opacity="0.18">{DOTS}</g>
<path d="M30 1300 Q300 1220 540 1280 Q800 1340 1050 1250 L1050 1890 L30 1890 Z" fill="{ground}"/>
{extra}
<rect x="30" y="30" width="1020" height="1860" rx="18" fill="none" stroke="{INK}" stroke-width="16"/>''')
tree=lambda x,y,s: f'<g transform="translate({x} {y}) scale({s})"><rect x="-30" y="0" width="60" height="260" fill="{COCOAL}" {S}/><circle cx="0" cy="-40" r="150" fill="{LEAF}" {S}/><circle cx="-70" cy="-90" r="50" fill="#7CC98A"/></g>'
bg("bg-woods",SKYL,LEAF,tree(170,1080,1)+tree(900,1020,1.2)+tree(560,1160,0.6)+f'<circle cx="860" cy="260" r="90" fill="{SUN}" {S}/>')
reed=lambda x: f'<path d="M{x} 1400 L{x} 1180" {S} stroke-width="12"/><ellipse cx="{x}" cy="1170" rx="16" ry="46" fill="{COCOAL}" {S} stroke-width="6"/>'
bg("bg-marsh","#D9C8EE","#6FA39A",f'<ellipse cx="540" cy="1500" rx="420" ry="90" fill="{SKYL}" {S}/>'+"".join(reed(x) for x in (120,180,900,960,1000))+f'<circle cx="220" cy="300" r="80" fill="{SUNL}" {S}/>')
STARS="".join('<path d="M%d %d l10 24 l26 2 l-20 16 l6 26 l-22 -14 l-22 14 l6 -26 l-20 -16 l26 -2 z" fill="%s"/>' % (x,y,SUNL) for x,y in ((150,200),(400,420),(620,160),(250,700),(950,620)))
bg("bg-night","#2E3A6B","#3B4E3A",f'<circle cx="820" cy="300" r="120" fill="{SUNL}" {S}/><circle cx="780" cy="270" r="22" fill="{SUN}"/>'+STARS+f'<path d="M120 1300 L120 1120 Q170 1060 220 1120 L220 1300 Z" fill="{STONE}" {S}/><path d="M820 1280 L820 1140 Q860 1090 900 1140 L900 1280 Z" fill="{STONE}" {S}/>')
bg("bg-castle","#F4B9A0","#8C7B6B",f'<rect x="300" y="700" width="480" height="620" fill="{STONE}" {S}/><rect x="220" y="560" width="160" height="760" fill="{STONED}" {S}/><rect x="700" y="560" width="160" height="760" fill="{STONED}" {S}/><path d="M200 560 L300 420 L400 560 Z" fill="{BERRY}" {S}/><path d="M680 560 L780 420 L880 560 Z" fill="{BERRY}" {S}/><path d="M470 1320 L470 1120 Q540 1040 610 1120 L610 1320 Z" fill="{COCOAL}" {S}/><path d="M780 420 L780 330 L860 360 L780 385" fill="{SUN}" {S} stroke-width="6"/>')
LINES="".join('<path d="M80 %d L1000 %d"/>' % (y,y) for y in range(300,1250,90))
bg("bg-paper",PAPER,SHADE,f'<g stroke="{SHADE}" stroke-width="6">{LINES}</g>')
def bubble(name, tail):
    t = {"left":"M110 228 L70 292 L190 236","right":"M410 228 L450 292 L330 236"}.get(tail,"")
    cover = {"left":'<path d="M120 225 L180 232" stroke="%s" stroke-width="14"/>' % WHITE,"right":'<path d="M400 225 L340 232" stroke="%s" stroke-width="14"/>' % WHITE}.get(tail,"")
    svg(name,520,300,(f'<path d="{t}" fill="{WHITE}" {S}/>' if t else "")+f'<rect x="10" y="10" width="500" height="230" rx="110" fill="{WHITE}" {S}/>'+cover)
bubble("bubble","left"); bubble("bubble-right","right"); bubble("bubble-plain","none")
pts=[]
for i in range(28):
    a=2*math.pi*i/28; r=1.0 if i%2==0 else 0.82
    pts.append(f"{260+250*r*math.cos(a):.0f},{132+122*r*math.sin(a):.0f}")
svg("bubble-shout",520,300,f'<path d="M150 230 L110 295 L210 240" fill="{SUNL}" {S}/><polygon points="{" ".join(pts)}" fill="{SUNL}" {S}/>')
svg("caption",600,160,f'<rect x="8" y="8" width="584" height="144" rx="14" fill="{SUN}" {S} stroke-width="8"/><rect x="20" y="20" width="560" height="24" rx="10" fill="{SUNL}" opacity="0.7"/>')
svg("checkmark",120,120,f'<circle cx="60" cy="60" r="52" fill="{LEAF}" {S} stroke-width="8"/><path d="M32 62 L52 84 L90 38" fill="none" stroke="{WHITE}" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>')
svg("diamond",640,640,f'<path d="M320 20 L620 320 L320 620 L20 320 Z" fill="{CREAM}" {S} stroke-width="14"/><path d="M320 70 L570 320 L320 570 L70 320 Z" fill="none" stroke="{SUN}" stroke-width="10"/>')
svg("progress-bar",760,90,f'<rect x="6" y="6" width="748" height="78" rx="39" fill="{CREAM}" {S} stroke-width="8"/><rect x="18" y="18" width="12" height="54" rx="6" fill="{BERRY}"/>')
svg("pact-paper",860,520,f'<rect x="10" y="10" width="840" height="500" rx="30" fill="{PAPER}" {S}/><path d="M60 400 L800 400" stroke="{INKSOFT}" stroke-width="6" stroke-dasharray="18 14"/><path d="M70 340 L110 380 M110 340 L70 380" stroke="{INK}" stroke-width="10" stroke-linecap="round"/>')
svg("scroll",700,500,f'<rect x="80" y="40" width="540" height="420" fill="{PAPER}" {S}/><rect x="40" y="20" width="620" height="60" rx="30" fill="{SHADE}" {S}/><rect x="40" y="420" width="620" height="60" rx="30" fill="{SHADE}" {S}/><g stroke="{STONED}" stroke-width="10" stroke-linecap="round"><path d="M140 150 L560 150"/><path d="M140 220 L520 220"/><path d="M140 290 L560 290"/><path d="M140 360 L400 360"/></g>')
TILES="".join('<g transform="translate(%d %d) rotate(%d 50 55)"><rect width="100" height="110" rx="20" fill="%s" %s stroke-width="8"/><rect x="20" y="18" width="60" height="16" rx="8" fill="%s"/></g>' % (20+i*115, 60+(i%2)*60, (-12,8,-5,14,-9)[i], CREAM, S, SUN) for i in range(5))
svg("letters",600,300,TILES)
svg("house-hero",500,500,f'<rect x="70" y="220" width="360" height="260" fill="{SUNL}" {S}/><path d="M40 240 L250 40 L460 240 Z" fill="{TAN}" {S}/><rect x="200" y="330" width="100" height="150" rx="40" fill="{COCOAL}" {S}/><circle cx="250" cy="170" r="36" fill="{SKYL}" {S}/>')
CDOTS="".join('<circle cx="%d" cy="%d" r="30"/>' % ((i%9)*130,(i//9)*130) for i in range(9*16))
svg("cover",1080,1920,f'<rect width="1080" height="1920" fill="{TAN}"/><g fill="{TANL}" opacity="0.5">{CDOTS}</g><rect x="40" y="40" width="1000" height="1840" rx="30" fill="none" stroke="{INK}" stroke-width="18"/>')
# A turning page: its back (the flap folded over, light at the free edge, shaded
# into the fold) and the shadow it casts. Bands rather than gradients, which the
# rasteriser draws flat.
def bands(w, h, colors, opacities):
    n = len(colors); bw = w / n
    return "".join(f'<rect x="{i*bw:.1f}" y="0" width="{bw+0.6:.1f}" height="{h}" fill="{c}" opacity="{o}"/>' for i, (c, o) in enumerate(zip(colors, opacities)))
BACK = [CREAM, CREAM, PAPER, PAPER, PAPER, SHADE, SHADE, "#D9B47F", "#C99E66", "#B8895A"]
svg("page-back", 200, 1000, bands(200, 1000, BACK, [1]*len(BACK)) + f'<rect x="0" y="0" width="8" height="1000" fill="{INKSOFT}"/>')
svg("page-shadow", 200, 1000, bands(200, 1000, [COCOA]*10, [0.7, 0.55, 0.42, 0.32, 0.24, 0.17, 0.11, 0.07, 0.04, 0.02]))
print("ok")
